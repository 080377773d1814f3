// The speaker-position menus 106 (Chinese) and 107 (English): one pop-up whose entries the route
// panels find by position type, command 4100 + type.
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform;

namespace {

// Checks that both menu resources offer the same 25 speaker commands at the same places, each in
// its own language. The table gives a type's expected text, placeOf turns the type into a position
// in the pop-up, and itemAt walks the loaded menu to that position. This lookup shows that the
// expected items are there; collect then counts the whole tree to show that nothing else is.
struct Position {
    int type;
    const char16_t* en;
    const char16_t* cn;
};

// Each type's item text, in type order.
const Position kPositions[] = {
    {0, u"NULL", u"空"},
    {1, u"Tweeter", u"高频"},
    {2, u"Midrange", u"中频"},
    {3, u"Woofer", u"低频"},
    {4, u"Midrange Tweeter", u"中高频"},
    {5, u"Midrange Woofer", u"中低频"},
    {6, u"Full", u"全频"},
    {7, u"Tweeter", u"高频"},
    {8, u"Midrange", u"中频"},
    {9, u"Woofer", u"低频"},
    {10, u"Midrange Tweeter", u"中高频"},
    {11, u"Midrange Woofer", u"中低频"},
    {12, u"Full", u"全频"},
    {13, u"Tweeter", u"高频"},
    {14, u"Woofer", u"低频"},
    {15, u"Full", u"全频"},
    {16, u"Tweeter", u"高频"},
    {17, u"Woofer", u"低频"},
    {18, u"Full", u"全频"},
    {19, u"Tweeter", u"高频"},
    {20, u"Woofer", u"低频"},
    {21, u"Full", u"全频"},
    {22, u"L-Subwoofer", u"左超低"},
    {23, u"R-Subwoofer", u"右超低"},
    {24, u"Subwoofer", u"超低"},
};

// Where a type's item sits: the pop-up's entry, the side (-1: none) and the index in that list.
struct Place {
    int entry;
    int side;
    int index;
};

// The ranges are tested in rising order, so each line needs only its upper bound, and the
// subtraction takes off the first type of the range. Type 9 fails the first two tests and gives
// {1, 1, 2}: Front, Right, third item. Type 23 falls through to {4, -1, 1}.
Place placeOf(int type) {
    if (type == 0) return {0, -1, 0};
    if (type <= 6) return {1, 0, type - 1};
    if (type <= 12) return {1, 1, type - 7};
    if (type <= 15) return {2, 0, type - 13};
    if (type <= 18) return {2, 1, type - 16};
    if (type <= 21) return {3, -1, type - 19};
    return {4, -1, type - 22};
}

// Returns nullptr when a side or an index lies past its list, so a shortened menu fails the test's
// assertion. The entry is not checked here: the caller must already have asserted five entries.
// The pointer refers into the popup's items, so the popup must outlive it.
const MenuItem* itemAt(const Menu& popup, const Place& p) {
    if (p.entry == 0) return &popup.items()[0];
    const MenuItem& entry = popup.items()[static_cast<std::size_t>(p.entry)];
    const std::vector<MenuItem>* list = &entry.items;
    if (p.side >= 0) {
        if (static_cast<std::size_t>(p.side) >= entry.items.size()) return nullptr;
        list = &entry.items[static_cast<std::size_t>(p.side)].items;
    }
    if (static_cast<std::size_t>(p.index) >= list->size()) return nullptr;
    return &(*list)[static_cast<std::size_t>(p.index)];
}

// Recurses into pop-ups, whose own ids are not counted, and skips separators, so the map holds
// command items only.
void collect(const std::vector<MenuItem>& items, std::map<int, int>* counts) {
    for (const MenuItem& i : items) {
        if (i.isPopup())
            collect(i.items, counts);
        else if (!i.separator)
            ++(*counts)[i.id];
    }
}

}  // namespace

TEST(SpeakerMenus, EveryPositionAtItsPlaceWithItsText) {
    struct Variant {
        int id;
        Language lang;
        const char16_t* entries[5];
        const char16_t* sides[2];
    };
    const Variant variants[] = {
        {107,
         Language::English,
         {u"NULL", u"Front", u"Rear", u"Center", u"Subwoofer"},
         {u"Left", u"Right"}},
        {106, Language::Chinese, {u"空", u"前置", u"后置", u"中置", u"超低"}, {u"左", u"右"}},
    };
    for (const Variant& v : variants) {
        const Menu menu = Resources::global().menu(v.id);
        ASSERT_TRUE(menu.isValid()) << v.id;
        const Menu popup = menu.subMenu(0);
        ASSERT_EQ(popup.count(), 5) << v.id;
        for (int e = 0; e < 5; ++e)
            EXPECT_EQ(popup.items()[e].text.get(v.lang), QString::fromUtf16(v.entries[e])) << v.id;
        for (int e : {1, 2}) {
            ASSERT_EQ(popup.items()[e].items.size(), 2u) << v.id;
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(popup.items()[e].items[s].text.get(v.lang),
                          QString::fromUtf16(v.sides[s]));
        }

        for (const Position& p : kPositions) {
            const MenuItem* item = itemAt(popup, placeOf(p.type));
            ASSERT_NE(item, nullptr) << v.id << " type " << p.type;
            EXPECT_EQ(item->id, 4100 + p.type) << v.id;
            EXPECT_EQ(item->text.get(v.lang),
                      QString::fromUtf16(v.lang == Language::English ? p.en : p.cn))
                << v.id << " type " << p.type;
        }
        std::map<int, int> counts;
        collect(popup.items(), &counts);
        // The map's size counts distinct ids, so a command that appears twice still gives 25; the
        // n == 1 check below catches that.
        EXPECT_EQ(counts.size(), 25u) << v.id << ": nothing but the 25 commands";
        for (const auto& [id, n] : counts) {
            EXPECT_EQ(n, 1) << id;
            EXPECT_TRUE(id >= 4100 && id <= 4124) << id;
        }
    }
}

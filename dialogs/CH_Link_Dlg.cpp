/*
 * Asks which output of a channel pair supplies the settings. The pair number, set before the modal
 * run, picks the button texts and the title from a table, and each radio click stores the group's
 * state in m_nApplied for the caller.
 */
#include "dialogs/CH_Link_Dlg.h"

#include "controls/skin/ButtonRadio.h"
#include "dialogs/RadioExchange.h"
#include "model/Globals.h"

#include <iterator>

using namespace platform;

namespace {

struct PairTexts {
    const char* first;
    const char* second;
    const char* title;
};
// The texts keep their trailing blanks as the program has always shown them.
constexpr PairTexts kPairTexts[] = {
    {"CH1 be applied?", "CH2 be applied? ", "Linking of CH1 and CH2 channel"},
    {"CH3 be applied? ", "CH4 be applied? ", "Linking of CH3 and CH4 channel"},
    {"CH5 be applied? ", "CH6 be applied? ", "Linking of CH5 and CH6 channel"},
};

}  // namespace

CCH_Link_Dlg::CCH_Link_Dlg(QWidget* parent) : Dialog(IDD, parent, languageFor(ChineseUi != 0)) {}

CCH_Link_Dlg::~CCH_Link_Dlg() = default;

bool CCH_Link_Dlg::onInitDialog() {
    m_radFirst = bind<CButtonRadio>(IdFirstApplied);
    m_radSecond = bind<CButtonRadio>(IdSecondApplied);
    WriteRadioGroup(m_radFirst, m_nApplied);

    const COLORREF text = RGB(230, 232, 235);
    if (m_radFirst) m_radFirst->SetTextColor(text);
    if (m_radSecond) m_radSecond->SetTextColor(text);

    // Pair 1 shows the CH3 and CH4 texts. A number outside the table leaves the template's texts
    // and title in place.
    if (m_nPair >= 0 && m_nPair < static_cast<int>(std::size(kPairTexts))) {
        const PairTexts& t = kPairTexts[m_nPair];
        if (m_radFirst) m_radFirst->SetWindowText(QString::fromLatin1(t.first));
        if (m_radSecond) m_radSecond->SetWindowText(QString::fromLatin1(t.second));
        setWindowTitle(QString::fromLatin1(t.title));
    }
    return true;
}

bool CCH_Link_Dlg::onCommand(unsigned id, unsigned code, LPARAM lParam) {
    // The ids run backwards, 2259 for the first button and 2258 for the second, so the choice is
    // read from the group and not worked out from the id.
    if (code == BN_CLICKED && (id == IdFirstApplied || id == IdSecondApplied)) {
        m_nApplied = ReadRadioGroup(m_radFirst);
        return true;
    }
    return Dialog::onCommand(id, code, lParam);
}

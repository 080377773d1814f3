/*
 * Turns the text of a seeds file into KeptSeed records, a line at a time. The note is cut off at
 * the first bar, then a comment at the first hash, and the words left must be an optional open
 * marker, a decimal seed and an optional steps field. A line that does not fit adds a message to
 * *error and is left out, while reading goes on with the next.
 */
#include "tests/explore/SeedsFile.h"

#include <fstream>
#include <sstream>

namespace explore {

// The outer optional tells whether the text could be read, the inner one whether it names steps:
// "all" gives an outer value with nothing inside, "3,7" gives both, and "3,,7" gives nothing.
std::optional<std::optional<std::vector<int>>> ParseStepsField(const std::string& text) {
    if (text == "all") return std::optional<std::vector<int>>{};
    std::vector<int> steps;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        steps.push_back(std::stoi(part));
    }
    if (steps.empty()) return std::nullopt;
    return std::optional<std::vector<int>>{steps};
}

// Refuses "all" as well, since it holds no list to hand back.
std::optional<std::vector<int>> ParseSteps(const std::string& text) {
    const auto field = ParseStepsField(text);
    if (!field || !*field) return std::nullopt;
    return **field;
}

std::vector<KeptSeed> ReadSeedsFile(const std::string& path, std::string* error) {
    std::vector<KeptSeed> out;
    std::ifstream file(path);
    if (!file) {
        if (error) *error = "cannot read " + path;
        return out;
    }
    std::string text;
    int number = 0;
    while (std::getline(file, text)) {
        ++number;
        KeptSeed k;
        k.line = number;
        // The bar is looked for before the hash, so a note may itself hold a '#'.
        if (const auto bar = text.find('|'); bar != std::string::npos) {
            k.note = text.substr(bar + 1);
            k.note.erase(0, k.note.find_first_not_of(' '));
            text.resize(bar);
        }
        if (const auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::stringstream in(text);
        std::string word;
        std::vector<std::string> words;
        while (in >> word) words.push_back(word);
        if (words.empty()) continue;
        std::size_t at = 0;
        if (words[at] == "open") {
            k.open = true;
            ++at;
        }
        bool good =
            at < words.size() && words[at].find_first_not_of("0123456789") == std::string::npos;
        if (good) k.seed = std::stoull(words[at++]);
        if (good && at < words.size()) {
            const std::string& s = words[at++];
            const auto field =
                s.rfind("steps=", 0) == 0 ? ParseStepsField(s.substr(6)) : std::nullopt;
            good = field.has_value();
            if (good) k.steps = *field;
        }
        good = good && at == words.size();
        if (!good) {
            if (error) *error += path + ":" + std::to_string(number) + ": not a kept seed\n";
            continue;
        }
        out.push_back(std::move(k));
    }
    return out;
}

}  // namespace explore

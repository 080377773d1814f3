#pragma once
// The kept seeds of tests/explore/seeds.txt, one a line (its head comment gives the format).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace explore {

struct KeptSeed {
    int line = 0;
    bool open = false;  // its fault is known and not yet mended
    std::uint64_t seed = 0;
    std::optional<std::vector<int>> steps;  // the steps kept; every step when unset
    std::string note;                       // the fault, for an open seed
};

inline std::ostream& operator<<(std::ostream& os, const KeptSeed& k) {
    return os << (k.open ? "open " : "") << k.seed << " (line " << k.line << ")";
}

// "3,7,12" or "all" (nullopt inside: every step); nothing for anything else.
std::optional<std::optional<std::vector<int>>> ParseStepsField(const std::string& text);
std::optional<std::vector<int>> ParseSteps(const std::string& text);
// Every seed of the file; a line it cannot read is reported in *error and left out.
std::vector<KeptSeed> ReadSeedsFile(const std::string& path, std::string* error);

}  // namespace explore

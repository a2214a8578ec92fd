// Readable names for the cases of a parametrised test, so that `ctest -R`
// can pick one: the case's index, then its values with every character
// that a test name may not hold turned into '_'.
#pragma once
#include <cctype>
#include <cstddef>
#include <string>

inline std::string CaseName(size_t index, const std::string& text) {
  std::string name = std::to_string(index) + "_";
  for (char c : text) {
    if (c == '#') name += "M";        // a seed's match
    else if (c == '@') name += "T";   // a seed's match or transition
    else if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else if (name.back() != '_') name += '_';
  }
  while (name.size() > 1 && name.back() == '_') name.pop_back();
  return name.size() > 60 ? name.substr(0, 60) : name;
}

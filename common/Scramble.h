#pragma once
// The program's text unscrambling.

#include <string>
#include <string_view>

// Undoes the program's text scrambling over Alphabet (the built-in alphabet
// when empty). Characters are UTF-8 code points.
std::string ScrambleText(std::string_view Text, std::string_view Alphabet = {});

// The built-in alphabet of ScrambleText.
std::string_view ScrambleAlphabet();

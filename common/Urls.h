#pragma once
// The parts of a download address.

#include <stdexcept>
#include <string>
#include <string_view>

// A "%" in an address that is not followed by two hexadecimal digits.
class EUrlDecodeError : public std::invalid_argument {
 public:
  explicit EUrlDecodeError(const std::string& message) : std::invalid_argument(message) {}
};

// "%xx" becomes the character with that code (0 to 255; escaped UTF-8
// sequences are not combined), "+" a blank; raises EUrlDecodeError for a
// "%" without two hexadecimal digits after it.
std::string DecodeUrl(std::string_view Text);

// The decoded address up to and including its last delimiter (any character
// of Delimiters), or "" when it has none.
std::string UrlPath(std::string_view Address, std::string_view Delimiters);

// The file name of an address: the decoded address after its last
// delimiter, or the whole decoded address when it has none. The address is
// decoded before it is cut and "/" and "\" always cut too, so the result is
// one plain name that cannot leave the folder it is saved in; NUL
// characters are dropped, and "." and ".." give "".
std::string UrlFileName(std::string_view Address, std::string_view Delimiters);

#include "common/Tokens.h"

std::string_view CutField(std::string_view& line, std::string_view delimiter) {
  const bool quoted = !line.empty() && line[0] == '"';
  const size_t start = quoted ? 1 : 0;
  if (quoted && delimiter.empty()) {
    // The search is the closing quote alone.
    const size_t at = line.find('"', start);
    if (at != std::string_view::npos) {
      const std::string_view field = line.substr(start, at - start);
      line.remove_prefix(at + 1);
      return field;
    }
  } else if (!delimiter.empty()) {
    size_t from = start;
    for (;;) {
      const size_t at = line.find(delimiter, from);
      if (at == std::string_view::npos) break;
      if (!quoted) {
        const std::string_view field = line.substr(0, at);
        line.remove_prefix(at + delimiter.size());
        return field;
      }
      // A quoted field ends at a quote followed by the delimiter.
      if (at >= start + 1 && line[at - 1] == '"') {
        const std::string_view field = line.substr(start, at - 1 - start);
        line.remove_prefix(at + delimiter.size());
        return field;
      }
      from = at + 1;
    }
  }
  // No delimiter: the rest is the field; a closing quote of a quoted search
  // is dropped.
  size_t end = line.size();
  const bool quoteSearch = quoted ? !delimiter.empty() : (delimiter.size() > 1 && delimiter[0] == '"');
  if (quoteSearch && end > start && line[end - 1] == '"') --end;
  const std::string_view field = line.substr(start, end - start);
  line = std::string_view();
  return field;
}

std::string NextToken(std::string_view& line, std::string_view delimiter) {
  return std::string(CutField(line, delimiter));
}

std::string NextToken(std::string& line, std::string_view delimiter) {
  std::string_view rest = line;
  std::string field(CutField(rest, delimiter));
  line.erase(0, line.size() - rest.size());
  return field;
}

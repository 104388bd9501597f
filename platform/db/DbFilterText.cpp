/*
 * Turns a typed filter into a condition tree in two passes. Tokenize cuts the whole text into
 * tokens closed by an End token, then Parser walks them by recursive descent, one method per
 * binding strength (OR, then AND, then NOT, then a comparison or a parenthesis), and builds the
 * tree from the leaves up. Field names are resolved against the caller's list and numbers are
 * converted while the leaves are made. Each stage reports bad input by throwing FilterSyntaxError,
 * which DbParseFilter turns into an empty result with a message.
 */
#include "platform/db/DbFilterText.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace {

enum class TokenKind { End, Name, Number, Text, Compare, Open, Close, And, Or, Not };

// Text stays empty for comparisons, parentheses and End; Op means something only when Kind is
// Compare.
struct Token {
  TokenKind Kind = TokenKind::End;
  std::string Text;  // the name, the text's value or the number's spelling
  DbCompare Op = DbCompare::Equal;
  size_t Position = 0;  // 1-based, for messages
};

// A type of its own, so that DbParseFilter catches syntax errors alone and other exceptions, such
// as a failed allocation, still reach the caller.
struct FilterSyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The cast matters: std::isalpha is undefined for a negative char, which a byte above 127 can be.
bool Letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string At(size_t position) { return " at position " + std::to_string(position); }

std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    const size_t start = i;
    // Control characters count as blanks too. Compared as unsigned, so bytes above 127 are not
    // taken for blanks where char is signed.
    if (static_cast<unsigned char>(c) <= 32) {
      ++i;
      continue;
    }
    Token t;
    t.Position = start + 1;
    if (c == '(' || c == ')') {
      t.Kind = c == '(' ? TokenKind::Open : TokenKind::Close;
      ++i;
    } else if (c == '=' || c == '<' || c == '>') {
      t.Kind = TokenKind::Compare;
      // Looks one character ahead so that "<>", "<=" and ">=" become one token; "=" is complete by
      // itself, so "=<" gives two comparisons, which the parser refuses.
      const char next = i + 1 < n ? text[i + 1] : '\0';
      if (c == '=') {
        t.Op = DbCompare::Equal;
        i += 1;
      } else if (c == '<' && next == '>') {
        t.Op = DbCompare::NotEqual;
        i += 2;
      } else if (next == '=') {
        t.Op = c == '<' ? DbCompare::LessOrEqual : DbCompare::GreaterOrEqual;
        i += 2;
      } else {
        t.Op = c == '<' ? DbCompare::Less : DbCompare::Greater;
        i += 1;
      }
    } else if (c == '\'') {
      t.Kind = TokenKind::Text;
      ++i;
      bool closed = false;
      while (i < n) {
        if (text[i] == '\'') {
          // A doubled quote stands for one quote and the text goes on: 'it''s' yields it's.
          if (i + 1 < n && text[i + 1] == '\'') {
            t.Text += '\'';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t.Text += text[i++];
      }
      if (!closed) throw FilterSyntaxError("unterminated text" + At(start + 1));
    } else if (c == '"' || c == '[') {
      // The name runs to the first closing mark, with no way to escape it. It is not compared with
      // the keywords, so a field called Not can be written as [Not].
      const char close = c == '"' ? '"' : ']';
      t.Kind = TokenKind::Name;
      const size_t end = text.find(close, i + 1);
      if (end == std::string::npos) throw FilterSyntaxError("unterminated field name" + At(start + 1));
      t.Text = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (Digit(c) || c == '.' ||
               ((c == '-' || c == '+') && i + 1 < n && (Digit(text[i + 1]) || text[i + 1] == '.'))) {
      t.Kind = TokenKind::Number;
      if (c == '-' || c == '+') t.Text += text[i++];
      bool point = false;
      // Stops at a second point, so "1.2.3" becomes the numbers 1.2 and .3, and the parser then
      // fails on the extra one. A lone "." passes here and is refused in Value.
      while (i < n && (Digit(text[i]) || (text[i] == '.' && !point))) {
        point = point || text[i] == '.';
        t.Text += text[i++];
      }
      if (i < n && Letter(text[i])) throw FilterSyntaxError("bad number" + At(start + 1));
    } else if (Letter(c)) {
      while (i < n && (Letter(text[i]) || Digit(text[i]) || text[i] == '+' || text[i] == '-')) t.Text += text[i++];
      const std::string upper = UpperAscii(t.Text);
      t.Kind = upper == "AND"   ? TokenKind::And
               : upper == "OR"  ? TokenKind::Or
               : upper == "NOT" ? TokenKind::Not
                                : TokenKind::Name;
    } else {
      throw FilterSyntaxError(std::string("unexpected '") + c + "'" + At(start + 1));
    }
    tokens.push_back(std::move(t));
  }
  Token end;
  // One past the last byte, so an error about a missing part points just behind the text.
  end.Position = n + 1;
  tokens.push_back(end);
  return tokens;
}

// The operator to use once the two sides are swapped: 20 < Lap becomes Lap > 20. Equal and
// NotEqual read the same both ways.
DbCompare Mirrored(DbCompare op) {
  switch (op) {
    case DbCompare::Less:
      return DbCompare::Greater;
    case DbCompare::LessOrEqual:
      return DbCompare::GreaterOrEqual;
    case DbCompare::Greater:
      return DbCompare::Less;
    case DbCompare::GreaterOrEqual:
      return DbCompare::LessOrEqual;
    default:
      return op;
  }
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::vector<std::string>& fields)
      : tokens_(std::move(tokens)), fields_(fields) {}

  DbFilterNode Parse() {
    if (Peek().Kind == TokenKind::End) throw FilterSyntaxError("empty filter");
    DbFilterNode node = ParseOr();
    // Whatever follows a complete expression is an error: "Lap = 1 Flag = 2" stops at Flag,
    // position 9.
    if (Peek().Kind != TokenKind::End)
      throw FilterSyntaxError("unexpected '" + Describe(Peek()) + "'" + At(Peek().Position));
    return node;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Never moves past the End token, so a caller may take several tokens in a row near the end of
  // the text and just gets End again.
  const Token& Take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  static std::string Describe(const Token& t) {
    switch (t.Kind) {
      case TokenKind::Text:
        return "'" + t.Text + "'";
      case TokenKind::Open:
        return "(";
      case TokenKind::Close:
        return ")";
      case TokenKind::And:
      case TokenKind::Or:
      case TokenKind::Not:
      case TokenKind::Name:
      case TokenKind::Number:
        return t.Text;
      case TokenKind::Compare:
        return "comparison";
      case TokenKind::End:
        break;
    }
    return "end";
  }

  DbFilterNode ParseOr() {
    std::vector<DbFilterNode> parts{ParseAnd()};
    while (Peek().Kind == TokenKind::Or) {
      Take();
      parts.push_back(ParseAnd());
    }
    // A chain becomes one flat node (a OR b OR c has three children), and a single part is passed
    // up without a wrapper.
    return parts.size() == 1 ? std::move(parts[0]) : DbFilterJoin(DbFilterNode::Kind::Or, std::move(parts));
  }

  DbFilterNode ParseAnd() {
    std::vector<DbFilterNode> parts{ParseNot()};
    while (Peek().Kind == TokenKind::And) {
      Take();
      parts.push_back(ParseNot());
    }
    return parts.size() == 1 ? std::move(parts[0]) : DbFilterJoin(DbFilterNode::Kind::And, std::move(parts));
  }

  DbFilterNode ParseNot() {
    // Deep nesting is refused before it can exhaust the stack.
    struct Depth {
      explicit Depth(int& d) : d_(d) {
        // Every parenthesis and every NOT comes through ParseNot again, so this one counter bounds
        // both. It drops again on return, so it measures depth and not the number of conditions.
        if (++d_ > 200) throw FilterSyntaxError("nested too deeply");
      }
      ~Depth() { --d_; }
      int& d_;
    } depth(depth_);
    if (Peek().Kind == TokenKind::Not) {
      Take();
      std::vector<DbFilterNode> one;
      one.push_back(ParseNot());
      return DbFilterJoin(DbFilterNode::Kind::Not, std::move(one));
    }
    return ParsePrimary();
  }

  DbFilterNode ParsePrimary() {
    if (Peek().Kind == TokenKind::Open) {
      Take();
      DbFilterNode inner = ParseOr();
      if (Peek().Kind != TokenKind::Close) throw FilterSyntaxError("')' expected" + At(Peek().Position));
      Take();
      return inner;
    }
    // Copies, all taken before the checks. For "Lap >" the third Take gives End, and Value reports
    // "value expected" at position 6.
    const Token left = Take();
    const Token op = Take();
    if (left.Kind != TokenKind::Name && left.Kind != TokenKind::Number && left.Kind != TokenKind::Text)
      throw FilterSyntaxError("field or value expected" + At(left.Position));
    if (op.Kind != TokenKind::Compare) throw FilterSyntaxError("comparison expected" + At(op.Position));
    const Token right = Take();
    DbCondition condition;
    if (left.Kind == TokenKind::Name) {
      condition.Field = FieldName(left);
      condition.Op = op.Op;
      condition.Value = Value(right);
    } else {
      // With a value on the left the right side must be a field, so two values cannot be compared;
      // Value likewise refuses a field against a field.
      if (right.Kind != TokenKind::Name) throw FilterSyntaxError("field expected" + At(right.Position));
      condition.Field = FieldName(right);
      condition.Op = Mirrored(op.Op);
      condition.Value = Value(left);
    }
    return DbFilterLeaf(std::move(condition));
  }

  std::string FieldName(const Token& t) const {
    const std::string upper = UpperAscii(t.Text);
    for (const std::string& f : fields_)
      if (UpperAscii(f) == upper) return f;
    throw FilterSyntaxError("unknown field " + t.Text);
  }

  static DbValue Value(const Token& t) {
    if (t.Kind == TokenKind::Text) return DbValue(t.Text);
    if (t.Kind != TokenKind::Number) throw FilterSyntaxError("value expected" + At(t.Position));
    const std::string& s = t.Text;
    // std::from_chars accepts a leading "-" but not a "+", so the plus is skipped.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    if (s.find('.') == std::string::npos) {
      int64_t whole = 0;
      // A whole number too large for int64_t falls through and is read as a double. One with a
      // point is always a double, so 20 binds as an integer and 20.0 as a real.
      if (auto [p, ec] = std::from_chars(first, last, whole); ec == std::errc() && p == last) return DbValue(whole);
    }
    double real = 0;
    if (auto [p, ec] = std::from_chars(first, last, real); ec == std::errc() && p == last) return DbValue(real);
    throw FilterSyntaxError("bad number " + s + At(t.Position));
  }

  std::vector<Token> tokens_;
  // Held by reference: the caller's list must outlive the parser.
  const std::vector<std::string>& fields_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<DbFilterNode> DbParseFilter(const std::string& text, const std::vector<std::string>& fields,
                                          std::string* error) {
  try {
    // Tokenize runs inside the try as well, so its errors are reported the same way as the
    // parser's.
    Parser parser(Tokenize(text), fields);
    DbFilterNode node = parser.Parse();
    if (error) error->clear();
    return node;
  } catch (const FilterSyntaxError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

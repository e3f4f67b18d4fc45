/*
 * Reads the JSON text of a comparison of two car sets into a Comparison, checks that its parts
 * agree, and writes one back for a chosen list of cars. ReadComparison starts one JsonCursor,
 * which the readers below share: ReadObject and ReadArray walk the known shape and call a reader
 * for each value, so no tree of the JSON is built. A reader that fails leaves its message in the
 * cursor and returns false up the chain, and ReadComparison returns that message instead. The old
 * and new files are kept as views of the input, which must therefore outlive the Comparison.
 */
#include "core/comparison.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "core/diff_document.h"
#include "core/diff_parts.h"

namespace carcolor {
namespace {

// Where in the comparison a value is, such as "cars[2].change": made into
// text only for a message.
struct Where {
  // Points to a Where on an outer reader's stack, so a path can be used only while that reader is
  // still running; no text is built unless a message needs it.
  const Where* parent = nullptr;
  std::string_view key;     // a member's name; empty for an element
  std::int64_t index = -1;  // an element's index

  // Builds the path from the outermost value inwards: "cars", then "cars[2]", then
  // "cars[2].change". The root has neither key nor index and gives an empty text, so no dot leads
  // the path.
  std::string Text() const {
    std::string text = parent != nullptr ? parent->Text() : std::string();
    if (index >= 0) return text + "[" + std::to_string(index) + "]";
    if (!text.empty() && !key.empty()) text += '.';
    return text + std::string(key);
  }
};

// Reads JSON text one value at a time, as a reader of a known shape asks
// for them. The first failure ends the reading: it says where in the shape
// (`where`, such as "cars[2].change"), what is wrong and where in the text.
class JsonCursor {
 public:
  explicit JsonCursor(std::string_view text) : text_(text) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t at() const { return at_; }
  // Where the next value starts, after white space.
  std::size_t Here() {
    Peek();
    return at_;
  }
  std::string_view Since(std::size_t start) const { return text_.substr(start, at_ - start); }

  // Fails with `what` of `where`, at the value that starts at `start`.
  bool Fail(const Where& where, const std::string& what, std::size_t start) {
    // Only the first failure is kept, so a caller may report a broader one on its way out without
    // hiding the precise cause. The result is false in both cases, which lets a reader return the
    // call itself.
    if (!ok()) return false;
    // Found by a scan from the start of the text, which is paid for only on failure. Both count
    // from 1, and bytes of the form 10xxxxxx add no column, so a two-byte character before the
    // place counts once.
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < start && k < text_.size(); ++k) {
      if (text_[k] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text_[k]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    const std::string place = where.Text();
    error_ = (place.empty() ? std::string() : place + ": ") + what + " (line " + std::to_string(line) + ", column " +
             std::to_string(column) + ")";
    return false;
  }
  bool Fail(const Where& where, const std::string& what) { return Fail(where, what, at_); }

  // The next character after white space, or 0 at the end.
  char Peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
    // A zero byte within the text gives the same result as its end; AtEnd tells them apart by the
    // position.
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }

  bool Expect(char c, const Where& where, std::string_view what) { return Take(c) || Fail(where, std::string(what)); }

  bool TakeWord(std::string_view word) {
    Peek();
    // What follows the word is not looked at: of "nullx" the x is left over and fails as the
    // separator the caller expects next.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool Null() { return TakeWord("null"); }

  // The member name `key`, quoted as it is, with nothing to decode.
  bool TakeKey(std::string_view key) {
    Peek();
    // The length is tested first, so the indexing after it stays within the text. A name written
    // with escapes does not match here even if it means the same; ReadObject then decodes it with
    // String.
    if (at_ + key.size() + 2 > text_.size() || text_[at_] != '"' || text_.compare(at_ + 1, key.size(), key) != 0 ||
        text_[at_ + 1 + key.size()] != '"')
      return false;
    at_ += key.size() + 2;
    return true;
  }

  std::optional<bool> Bool(const Where& where) {
    if (TakeWord("true")) return true;
    if (TakeWord("false")) return false;
    Fail(where, "is not true or false");
    return std::nullopt;
  }

  // A whole number of JSON, from `least` on.
  std::optional<std::int64_t> Integer(const Where& where, std::int64_t least = 0) {
    const char first = Peek();
    const std::size_t start = at_;
    const bool negative = first == '-';
    std::size_t end = at_ + (negative ? 1 : 0);
    std::int64_t value = 0;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
      // Tested before the multiplication, which could otherwise overflow. After 922337203685477580
      // a digit 7 still fits and an 8 does not. The sign is applied later, so the lowest 64-bit
      // value is refused as well.
      if (value > (std::numeric_limits<std::int64_t>::max() - (text_[end] - '0')) / 10) {
        Fail(where, "is too large a number", start);
        return std::nullopt;
      }
      value = 10 * value + (text_[end] - '0');
      ++end;
    }
    const std::size_t digits = end - start - (negative ? 1 : 0);
    // 0 and -0 pass, while 07 and -07 are refused, as JSON allows no leading zeros.
    if (digits == 0 || (digits > 1 && text_[start + (negative ? 1 : 0)] == '0')) {
      Fail(where, "is not a number", start);
      return std::nullopt;
    }
    if (end < text_.size() && (text_[end] == '.' || text_[end] == 'e' || text_[end] == 'E')) {
      Fail(where, "is not a whole number", start);
      return std::nullopt;
    }
    at_ = end;
    if (negative) value = -value;
    if (value < least) {
      Fail(where, "is " + std::to_string(value) + ", less than " + std::to_string(least), start);
      return std::nullopt;
    }
    return value;
  }

  // A string, its escapes decoded, as UTF-8: the text itself where it has
  // nothing to decode, as nearly every string of a comparison has not, and
  // otherwise decoded into `decoded`.
  std::optional<std::string_view> String(const Where& where, std::string& decoded) {
    if (Peek() != '"') {
      Fail(where, "is not a string");
      return std::nullopt;
    }
    const std::size_t start = at_++;
    std::size_t plain = at_;
    while (plain < text_.size() && IsPlain(text_[plain])) ++plain;
    // The closing quote was reached with nothing to decode: the view returned points into the
    // input and decoded is left untouched. In the other case it points into decoded, so a caller
    // has to keep that string alive and unchanged while using the result.
    if (plain < text_.size() && text_[plain] == '"') {
      const std::string_view text = text_.substr(at_, plain - at_);
      at_ = plain + 1;
      return text;
    }
    std::string& out = decoded;
    out.clear();
    for (;;) {
      if (at_ >= text_.size()) {
        Fail(where, "is a string without its closing quote", start);
        return std::nullopt;
      }
      // A run of plain characters at once.
      plain = at_;
      while (plain < text_.size() && IsPlain(text_[plain])) ++plain;
      if (plain > at_) {
        out.append(text_, at_, plain - at_);
        at_ = plain;
        continue;
      }
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return std::string_view(out);
      }
      if (c < 0x20) {
        Fail(where, "holds a control character that is not escaped");
        return std::nullopt;
      }
      if (c != '\\') {
        const std::size_t length = Utf8Length(at_);
        if (length == 0) {
          Fail(where, "is not UTF-8");
          return std::nullopt;
        }
        out.append(text_, at_, length);
        at_ += length;
        continue;
      }
      const char escape = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
      // Two parallel strings: the letter's position in the first picks its character in the
      // second, so n at position 5 gives the newline there. An entry added to one needs its
      // partner in the other.
      const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = simple.find(escape); escape != '\0' && k != std::string_view::npos) {
        out += meaning[k];
        at_ += 2;
        continue;
      }
      if (escape != 'u') {
        Fail(where, "holds an escape JSON has not");
        return std::nullopt;
      }
      std::optional<char32_t> code = Hex4(at_ + 2);
      // Moves on even when the digits were cut short, which can take at_ past the end; code is
      // empty then, and the reading fails below before the text is indexed again.
      at_ += 6;
      if (code && *code >= 0xD800 && *code < 0xDC00) {
        // A surrogate pair's first half: the second must follow.
        const std::optional<char32_t> low =
            at_ + 1 < text_.size() && text_[at_] == '\\' && text_[at_ + 1] == 'u' ? Hex4(at_ + 2) : std::nullopt;
        // Each half carries ten bits, counted from 0x10000 on. D83D and DE00 give 0x10000 + (0x3D
        // << 10) + 0x200, which is 0x1F600.
        code = low && *low >= 0xDC00 && *low < 0xE000
                   ? std::optional(0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00))
                   : std::nullopt;
        at_ += 6;
      } else if (code && *code >= 0xDC00 && *code < 0xE000) {
        code.reset();
      }
      if (!code) {
        Fail(where, "holds a \\u escape that is no character");
        return std::nullopt;
      }
      char bytes[4];
      out.append(bytes, PutUtf8(bytes, *code));
    }
  }

  // Makes a copy because decoded ends with this call, and a view into it would dangle.
  std::optional<std::string> String(const Where& where) {
    std::string decoded;
    const auto text = String(where, decoded);
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }

  // Any value, checked but not kept.
  void Skip(const Where& where, int depth = 0) {
    if (depth > 64) {
      Fail(where, "nests deeper than a comparison does");
      return;
    }
    switch (Peek()) {
      case '{':
        ++at_;
        if (Take('}')) return;
        do {
          if (!String(where) || !Expect(':', where, "expected ':' after a member's name")) return;
          Skip(where, depth + 1);
        } while (ok() && Take(','));
        Expect('}', where, "expected ',' or '}'");
        return;
      case '[':
        ++at_;
        if (Take(']')) return;
        do Skip(where, depth + 1);
        while (ok() && Take(','));
        Expect(']', where, "expected ',' or ']'");
        return;
      case '"': String(where); return;
      case 't':
      case 'f': Bool(where); return;
      case 'n':
        if (!Null()) Fail(where, "is not a value");
        return;
      default: Integer(where, std::numeric_limits<std::int64_t>::min()); return;
    }
  }

  // At the end of the text, after white space.
  bool AtEnd() { return Peek() == '\0' && at_ == text_.size(); }

 private:
  // A character that stands for itself in a string.
  static bool IsPlain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  }

  // The length of the UTF-8 character at `at`, or 0 when there is none.
  std::size_t Utf8Length(std::size_t at) const {
    std::size_t length = 0;
    bool valid = false;
    // Four bytes are the longest a character can take. The window may hold more than one
    // character, so calls after the first are ignored.
    DecodeUtf8(text_.substr(at, 4), [&](char32_t code) {
      if (length != 0) return;
      // U+FFFD counts as a sign of malformed bytes unless the text really holds its own encoding,
      // EF BF BD.
      valid = code != 0xFFFD || text_.substr(at, 3) == "\xEF\xBF\xBD";
      char bytes[4];
      length = PutUtf8(bytes, code);
    });
    return valid ? length : 0;
  }

  std::optional<char32_t> Hex4(std::size_t at) const {
    // Keeps an escape cut off by the end of the text from being read past it. Both letter cases
    // are taken here, unlike in ReadHex.
    if (at + 4 > text_.size()) return std::nullopt;
    char32_t code = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text_[at + k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      code = code << 4 | static_cast<char32_t>(digit);
    }
    return code;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

// Reads an object of exactly the members `keys`, in any order: `member(k,
// where)` reads the value of keys[k].
template <std::size_t N, class Member>
bool ReadObject(JsonCursor& json, const Where& where, const std::array<std::string_view, N>& keys, Member&& member) {
  const std::size_t start = json.at();
  if (!json.Expect('{', where, "is not an object")) return false;
  std::array<bool, N> seen{};
  std::size_t next = 0;
  if (!json.Take('}')) {
    do {
      const std::size_t key_at = json.Here();
      // carcolor-diff writes the members in this order: the next one first.
      std::size_t k = next;
      if (k >= N || !json.TakeKey(keys[k])) {
        // Out of order, or written with escapes: the name is decoded and looked up among all the
        // keys.
        std::string decoded;
        const std::optional<std::string_view> key = json.String(where, decoded);
        if (!key) return false;
        k = 0;
        while (k < N && keys[k] != *key) ++k;
        if (k == N)
          return json.Fail(where, "has a member \"" + std::string(*key) + "\", which a comparison has not", key_at);
      }
      if (!json.Expect(':', where, "expected ':' after a member's name")) return false;
      // The guess goes on from the member just found. With keys index, change, old and new, an
      // object that begins with old is searched once, and new is then tried first.
      next = k + 1;
      // A repeated member would overwrite the value read before it, so it is refused before its
      // value is read.
      if (seen[k]) return json.Fail(where, "has two members \"" + std::string(keys[k]) + "\"", key_at);
      seen[k] = true;
      // The reader must leave the cursor just after the value, where the ',' or '}' is looked for
      // next. The new Where lives only as long as this call.
      if (!member(k, Where{&where, keys[k]})) return false;
    } while (json.Take(','));
    if (!json.Expect('}', where, "expected ',' or '}'")) return false;
  }
  for (std::size_t k = 0; k < N; ++k)
    if (!seen[k]) return json.Fail(where, "has no member \"" + std::string(keys[k]) + "\"", start);
  return true;
}

// Reads an array, `element(where)` reading each of its values.
template <class Element>
bool ReadArray(JsonCursor& json, const Where& where, Element&& element) {
  if (!json.Expect('[', where, "is not an array")) return false;
  // An empty array is taken before the loop, so a comma has to be followed by another element; one
  // with nothing after it fails in the element's reader.
  if (json.Take(']')) return true;
  std::size_t index = 0;
  do {
    if (!element(Where{&where, {}, static_cast<std::int64_t>(index++)})) return false;
  } while (json.Take(','));
  return json.Expect(']', where, "expected ',' or ']'");
}

// A string of `digits` hexadecimal digits.
std::optional<std::uint32_t> ReadHex(JsonCursor& json, const Where& where, std::size_t digits) {
  const std::size_t start = json.at();
  std::string decoded;
  const std::optional<std::string_view> text = json.String(where, decoded);
  if (!text) return std::nullopt;
  std::uint32_t value = 0;
  // The length must match exactly, so leading zeros are required: 5 as two digits is "05". The
  // callers ask for at most eight digits, so an accepted value fits 32 bits.
  bool valid = text->size() == digits;
  for (const char c : *text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    valid &= digit >= 0;
    // The mask keeps a bad digit's -1 from spilling over the bits already read; the value is
    // dropped anyway once valid is false. For "1F" this goes 1, then 1 << 4 | 15, which is 31.
    value = value << 4 | static_cast<std::uint32_t>(digit & 0xF);
  }
  if (!valid) {
    json.Fail(where,
              "\"" + std::string(*text) + "\" is not " + std::to_string(digits) + " upper-case hexadecimal digits",
              start);
    return std::nullopt;
  }
  return value;
}

// A name of the comparison, decoded from Windows-1252 as the documents
// decode names, in the bytes the files hold.
std::optional<std::string> ReadName(JsonCursor& json, const Where& where) {
  const std::size_t start = json.at();
  std::string decoded;
  const std::optional<std::string_view> text = json.String(where, decoded);
  if (!text) return std::nullopt;
  // Nearly every name is ASCII, which Windows-1252 keeps as it is.
  if (std::all_of(text->begin(), text->end(), [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; }))
    return std::string(*text);
  // Reached only when the name holds a zero or a character outside ASCII, since an empty name has
  // been returned above. Characters become one byte each, so the result can be shorter than the
  // UTF-8 it came from.
  std::string bytes;
  bool valid = true;
  DecodeUtf8(*text, [&](char32_t code) {
    const int byte = EncodeWindows1252(code);
    valid &= byte > 0;  // a zero would end the name
    bytes += static_cast<char>(byte);
  });
  if (!valid) {
    json.Fail(where, "holds a character no name of the files can hold", start);
    return std::nullopt;
  }
  return bytes;
}

// The words come from ChangeName rather than a list here, so reading follows any change made to
// them. Nothing is returned for another word, and ReadCarEdit gives the message.
std::optional<CarChange::Kind> CarKindOf(std::string_view word) {
  for (const auto kind :
       {CarChange::Kind::Added, CarChange::Kind::Removed, CarChange::Kind::Changed, CarChange::Kind::Moved})
    if (word == ChangeName(kind)) return kind;
  return std::nullopt;
}

bool ReadFiles(JsonCursor& json, const Where& where, std::string_view& text) {
  const std::size_t start = json.Here();
  // The three values are only checked to be strings. ComparisonOf copies the object whole from
  // text, so their spelling and escapes come out as they went in.
  const bool read = ReadObject(json, where, std::array<std::string_view, 3>{"colortext", "colordata", "carinfo"},
                               [&](std::size_t, const Where& inner) { return json.String(inner).has_value(); });
  text = json.Since(start);
  return read;
}

bool ReadSummary(JsonCursor& json, const Where& where) {
  // The keys are taken from kSummaryFields, so the array grows with that table. The counts must be
  // whole numbers of zero or more and are then dropped, as ComparisonOf counts its cars anew.
  std::array<std::string_view, kSummaryFields.size()> keys;
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = kSummaryFields[k].key;
  return ReadObject(json, where, keys,
                    [&](std::size_t, const Where& inner) { return json.Integer(inner).has_value(); });
}

// A colour as the report's JSON has it, or null.
bool ReadColour(JsonCursor& json, const Where& where, std::int64_t index, std::optional<ColourValue>& colour) {
  if (json.Null()) return true;
  colour.emplace();
  std::int64_t components[3] = {};
  const std::size_t start = json.at();
  const bool read = ReadObject(
      json, where, std::array<std::string_view, 7>{"index", "byte", "red", "green", "blue", "word", "name"},
      [&](std::size_t k, const Where& inner) {
        const std::size_t value_at = json.Here();
        switch (k) {
          case 0: {
            const auto read_index = json.Integer(inner);
            if (read_index && *read_index != index)
              return json.Fail(
                  inner, "is " + std::to_string(*read_index) + ", not its colour's index " + std::to_string(index),
                  value_at);
            return read_index.has_value();
          }
          case 1: {
            const auto byte = ReadHex(json, inner, 2);
            if (byte) colour->byte = static_cast<std::uint8_t>(*byte);
            return byte.has_value();
          }
          case 2:
          case 3:
          case 4: {
            const auto component = json.Integer(inner);
            if (component) components[k - 2] = *component;
            return component.has_value();
          }
          case 5: {
            const auto word = ReadHex(json, inner, 4);
            if (word) colour->word = static_cast<std::uint16_t>(*word);
            return word.has_value();
          }
          default: {
            auto name = ReadName(json, inner);
            if (name) colour->name = std::move(*name);
            return name.has_value();
          }
        }
      });
  if (!read) return false;
  // The components repeat what the word holds, so they are checked after the whole object is read,
  // in whatever order they came. Word 7C1F has red 31, green 0 and blue 31, which must be shown as
  // 248, 0 and 248. The name index 0 is a filler that nothing here reads.
  const Colour decoded{colour->byte, colour->word, 0};
  if (components[0] != ShownComponent(decoded.red()) || components[1] != ShownComponent(decoded.green()) ||
      components[2] != ShownComponent(decoded.blue()))
    return json.Fail(where, "its red, green and blue are not those of its word", start);
  return true;
}

// A car as the report's JSON has it, without its colours, or null.
bool ReadCarValue(JsonCursor& json, const Where& where, std::optional<CarValue>& car) {
  if (json.Null()) return true;
  car.emplace();
  return ReadObject(json, where, std::array<std::string_view, 4>{"index", "identifier", "marked", "name"},
                    [&](std::size_t k, const Where& inner) {
                      switch (k) {
                        case 0: return json.Integer(inner).has_value();
                        case 1: {
                          const auto id = ReadHex(json, inner, 8);
                          if (id) car->identifier = *id;
                          return id.has_value();
                        }
                        case 2: {
                          const auto marked = json.Bool(inner);
                          if (marked) car->marked = *marked;
                          return marked.has_value();
                        }
                        default: {
                          auto name = ReadName(json, inner);
                          if (name) car->name = std::move(*name);
                          return name.has_value();
                        }
                      }
                    });
}

bool ReadColourEdit(JsonCursor& json, const Where& where, ColourEdit& edit) {
  const std::size_t start = json.at();
  const bool read = ReadObject(
      json, where, std::array<std::string_view, 4>{"index", "change", "old", "new"},
      [&](std::size_t k, const Where& inner) {
        const std::size_t value_at = json.Here();
        switch (k) {
          case 0: {
            const auto index = json.Integer(inner);
            if (index) edit.index = *index;
            return index.has_value();
          }
          case 1: {
            std::string decoded;
            const auto word = json.String(inner, decoded);
            if (!word) return false;
            for (const auto kind :
                 {ColourChange::Kind::Changed, ColourChange::Kind::Added, ColourChange::Kind::Removed})
              if (*word == ChangeName(kind)) {
                edit.kind = kind;
                return true;
              }
            return json.Fail(inner, "\"" + std::string(*word) + "\" is not changed, added or removed", value_at);
          }
          case 2: return ReadColour(json, inner, edit.index, edit.old_colour);
          default: return ReadColour(json, inner, edit.index, edit.new_colour);
        }
      });
  if (!read) return false;
  // Checked once the object is complete, since the kind may come after the colours. Changed needs
  // both colours, added only a new one, removed only an old one.
  const bool has_old = edit.old_colour.has_value(), has_new = edit.new_colour.has_value();
  const bool fits = edit.kind == ColourChange::Kind::Changed ? has_old && has_new
                    : edit.kind == ColourChange::Kind::Added ? !has_old && has_new
                                                             : has_old && !has_new;
  if (!fits) return json.Fail(where, "its old and new do not say what its change says", start);
  if (edit.kind == ColourChange::Kind::Changed && *edit.old_colour == *edit.new_colour)
    return json.Fail(where, "is changed, but its old and new are the same", start);
  return true;
}

// What a car's colours must be to fit its change: only added ones for a car
// added, only removed ones for a car removed, none for a car moved; colours
// added or removed run to the end of the longer list.
bool CheckColours(JsonCursor& json, const Where& where, const CarEdit& car, std::size_t start) {
  // Added or removed, the positions from the first of them to the end.
  std::optional<ColourChange::Kind> tail;
  // Lies before the first position, so that a colour at 0 passes the test for increasing indices;
  // equal indices fail it as well.
  std::int64_t last = -1;
  for (const ColourEdit& colour : car.colours) {
    if (colour.index <= last) return json.Fail(where, "its colours are not in the order of their positions", start);
    // Changed 2, added 5, added 6 passes. Added 5 then added 7 leaves a gap, and added 5 then
    // changed 6 goes back to positions both lists have, so both fail. A mix of added and removed
    // fails too, as only one list can be the longer.
    if (tail && (colour.kind != *tail || colour.index != last + 1))
      return json.Fail(where, "its colours added or removed do not run to the end of its list", start);
    if (colour.kind != ColourChange::Kind::Changed) tail = colour.kind;
    last = colour.index;
  }
  // With the loop above, a single kind that starts at 0 means the whole list from its first
  // position without gaps. No colours at all also passes, for a car whose list is empty.
  const auto only = [&](ColourChange::Kind kind) {
    for (const ColourEdit& colour : car.colours)
      if (colour.kind != kind) return false;
    return car.colours.empty() || car.colours.front().index == 0;
  };
  switch (car.kind) {
    case CarChange::Kind::Added:
      if (!only(ColourChange::Kind::Added)) return json.Fail(where, "a car added has colours not added", start);
      break;
    case CarChange::Kind::Removed:
      if (!only(ColourChange::Kind::Removed)) return json.Fail(where, "a car removed has colours not removed", start);
      break;
    case CarChange::Kind::Moved:
      // Moved says that the place is the only difference, so a car that also differs in its head
      // or colours has to come as changed.
      if (!car.colours.empty() || car.head_changed())
        return json.Fail(where, "a car moved has something else that differs", start);
      break;
    case CarChange::Kind::Changed:
      if (car.colours.empty() && !car.head_changed())
        return json.Fail(where, "a car changed has nothing that differs", start);
      break;
  }
  return true;
}

bool ReadCarEdit(JsonCursor& json, const Where& where, CarEdit& car) {
  const std::size_t start = json.Here();
  std::optional<std::int64_t> old_index, new_index;
  const std::array<std::string_view, 10> keys = {"identifier", "change", "old_index", "new_index", "occurrence",
                                                 "after",      "moved",  "old",       "new",       "colours"};
  // The order of keys is the numbering of the cases below, so the two have to change together.
  const bool read = ReadObject(json, where, keys, [&](std::size_t k, const Where& inner) {
    const std::size_t value_at = json.Here();
    switch (k) {
      case 0: {
        const auto id = ReadHex(json, inner, 8);
        if (id) car.identifier = *id;
        return id.has_value();
      }
      case 1: {
        std::string decoded;
        const auto word = json.String(inner, decoded);
        if (!word) return false;
        const auto kind = CarKindOf(*word);
        if (!kind)
          return json.Fail(inner, "\"" + std::string(*word) + "\" is not added, removed, changed or moved", value_at);
        car.kind = *kind;
        return true;
      }
      case 2:
      case 3: {
        std::optional<std::int64_t>& index = k == 2 ? old_index : new_index;
        if (json.Null()) return true;
        index = json.Integer(inner);
        return index.has_value();
      }
      case 4: {
        const auto occurrence = json.Integer(inner);
        if (occurrence) car.occurrence = *occurrence;
        return occurrence.has_value();
      }
      case 5: {
        if (json.Null()) return true;
        car.after.emplace();
        return ReadObject(json, inner, std::array<std::string_view, 2>{"identifier", "occurrence"},
                          [&](std::size_t m, const Where& member) {
                            if (m == 0) {
                              const auto id = ReadHex(json, member, 8);
                              if (id) car.after->identifier = *id;
                              return id.has_value();
                            }
                            const auto occurrence = json.Integer(member);
                            if (occurrence) car.after->occurrence = *occurrence;
                            return occurrence.has_value();
                          });
      }
      case 6: {
        const auto moved = json.Bool(inner);
        if (moved) car.moved = *moved;
        return moved.has_value();
      }
      case 7: return ReadCarValue(json, inner, car.old_car);
      case 8: return ReadCarValue(json, inner, car.new_car);
      default:
        return ReadArray(json, inner, [&](const Where& element) {
          car.colours.emplace_back();
          return ReadColourEdit(json, element, car.colours.back());
        });
    }
  });
  if (!read) return false;
  // Must follow the object directly: Since cuts at the cursor, which now stands just after the
  // closing brace. ComparisonOf copies this text for a chosen car instead of writing its members
  // again.
  car.text = json.Since(start);
  const bool in_old = car.old_car.has_value(), in_new = car.new_car.has_value();
  // An added car has only a new side, a removed one only an old side; changed and moved have both.
  // The indices must agree with the cars, so an old car without its old_index is refused.
  const bool fits = car.kind == CarChange::Kind::Added     ? !in_old && in_new && !old_index && new_index
                    : car.kind == CarChange::Kind::Removed ? in_old && !in_new && old_index && !new_index
                                                           : in_old && in_new && old_index && new_index;
  if (!fits) return json.Fail(where, "its old and new cars do not say what its change says", start);
  for (const auto* value : {&car.old_car, &car.new_car})
    if (*value && (*value)->identifier != car.identifier)
      return json.Fail(where, "its old or new car has another identifier than its own", start);
  if (car.kind == CarChange::Kind::Moved && !car.moved) return json.Fail(where, "a car moved is not \"moved\"", start);
  if (car.kind == CarChange::Kind::Removed && (car.after || car.moved))
    return json.Fail(where, "a car removed has a place in the new set", start);
  return CheckColours(json, where, car, start);
}

}  // namespace

std::variant<Comparison, std::string> ReadComparison(std::string_view text) {
  JsonCursor json(text);
  Comparison comparison;
  const bool read = ReadObject(json, Where{}, std::array<std::string_view, 4>{"old", "new", "summary", "cars"},
                               [&](std::size_t k, const Where& where) {
                                 switch (k) {
                                   case 0: return ReadFiles(json, where, comparison.old_files);
                                   case 1: return ReadFiles(json, where, comparison.new_files);
                                   case 2: return ReadSummary(json, where);
                                   default:
                                     return ReadArray(json, where, [&](const Where& element) {
                                       comparison.cars.emplace_back();
                                       return ReadCarEdit(json, element, comparison.cars.back());
                                     });
                                 }
                               });
  if (read && !json.AtEnd()) json.Fail(Where{}, "more follows the comparison");
  // The cursor's state decides, not read, as the test for the end can fail after read was true.
  if (!json.ok()) return json.error();
  return comparison;
}

DiffSummary SummaryOf(const std::vector<const CarEdit*>& cars) {
  DiffSummary summary;
  for (const CarEdit* car : cars) {
    // A car counts once, under its kind: one that changed and also moved adds to cars_changed
    // alone.
    switch (car->kind) {
      case CarChange::Kind::Added: ++summary.cars_added; break;
      case CarChange::Kind::Removed: ++summary.cars_removed; break;
      case CarChange::Kind::Changed: ++summary.cars_changed; break;
      case CarChange::Kind::Moved: ++summary.cars_moved; break;
    }
    // Colours of added and removed cars count here as well, so an added car with 12 colours adds
    // 12 to colours_added. The conditional yields the counter itself, not a copy, so ++ changes
    // the summary.
    for (const ColourEdit& colour : car->colours)
      ++(colour.kind == ColourChange::Kind::Added     ? summary.colours_added
         : colour.kind == ColourChange::Kind::Removed ? summary.colours_removed
                                                      : summary.colours_changed);
  }
  return summary;
}

std::string ComparisonOf(const Comparison& comparison, const std::vector<const CarEdit*>& cars) {
  std::string text = "{\"old\": ";
  text += comparison.old_files;
  text += ",\n\"new\": ";
  text += comparison.new_files;
  text += ",\n\"summary\": ";
  // Counted from the chosen cars and not copied from the input, since a selection has totals of
  // its own.
  AppendSummaryJson(text, SummaryOf(cars));
  text += ",\n\"cars\": [";
  for (const CarEdit* car : cars) {
    // The first car is told by its pointer, so it may stand only once in the list. For an empty
    // list front() is not reached, as the loop does not run.
    text += car == cars.front() ? "\n" : ",\n";
    text += car->text;
  }
  // With no cars this leaves an array holding only a newline, which ReadArray reads as empty.
  return text + "\n]}\n";
}

}  // namespace carcolor

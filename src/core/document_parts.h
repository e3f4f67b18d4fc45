// What the documents are built from: the output buffer that hands whole
// pieces to the sink, the document interface, the tables that turn numbers
// and name bytes into text, and each document's forms of the colour names.
// Private to the core.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"

namespace carcolor {

// ---- The output -------------------------------------------------------------

// Gathers a document in one buffer, so nothing is allocated per line, and
// hands it to the sink as the sink asks: piece by piece or in whole batches.
// After a failed write it takes bytes but writes nothing more. It knows where
// the last whole piece ends, for a document that has to stop short.
class DocumentOutput {
 public:
  // What a writer may write past the room it asked for, to be written over
  // by what comes next: short texts then go in moves of a fixed size.
  static constexpr std::size_t kSlack = 64;

  explicit DocumentOutput(OutputSink& sink);

  // Room for `size` more bytes at the end, for the caller to fill.
  char* Extend(std::size_t size) {
    if (buffer_.size() - used_ < size + kSlack) Grow(size);
    char* out = buffer_.data() + used_;
    used_ += size;
    return out;
  }

  DocumentOutput& operator<<(std::string_view text) {
    if (!text.empty()) std::memcpy(Extend(text.size()), text.data(), text.size());
    return *this;
  }
  // In decimal: the documents' numbers are counts and indices, none
  // negative.
  DocumentOutput& operator<<(std::int64_t number);
  DocumentOutput& operator<<(unsigned number) { return *this << static_cast<std::int64_t>(number); }

  // A piece that may go out on its own ends here: a line of the text report,
  // a row or a colour of the others. The gathered bytes go to the sink once
  // they reach the batch size.
  void EndPiece() {
    piece_end_ = used_;
    if (used_ >= batch_bytes_) Flush();
  }

  // The free room as a writer holds it in its own variables while it writes
  // many pieces, where stores into the buffer cannot be taken to change it.
  struct Cursor {
    char* at;
    char* end;       // of the room, kSlack before the buffer's end
    char* flush_at;  // where a piece that ends there goes out

    std::size_t room() const { return static_cast<std::size_t>(end - at); }
  };
  Cursor Take() {
    char* buffer = buffer_.data();
    return {buffer + used_, buffer + buffer_.size() - kSlack, buffer + batch_bytes_};
  }
  // Only ever at a piece's end.
  void Give(const Cursor& cursor) {
    used_ = static_cast<std::size_t>(cursor.at - buffer_.data());
    piece_end_ = used_;
  }
  // After a piece: hands the batch over once it is full.
  void EndPiece(Cursor& cursor) {
    if (cursor.at >= cursor.flush_at) {
      Give(cursor);
      Flush();
      cursor = Take();
    }
  }
  // The room for a run of pieces of at most `most` bytes each, each ended by
  // EndPiece(cursor): the buffer keeps `most` bytes after a batch, so that a
  // piece that starts before the batch's end always has room.
  Cursor TakeForPieces(std::size_t most) {
    const std::size_t needed = std::max(batch_bytes_, used_) + most + kSlack;
    if (buffer_.size() < needed) buffer_.resize(needed);
    return Take();
  }
  // Room for `size` more bytes.
  void MakeRoom(Cursor& cursor, std::size_t size) {
    if (cursor.room() < size) {
      Give(cursor);
      Grow(size);
      cursor = Take();
    }
  }

  // Hands over the rest; false when anything did not go out.
  bool Finish() {
    WriteOut(used_);
    return ok_;
  }
  // Hands over what comes before the piece being written, and drops it.
  bool FinishAtLastPiece() {
    used_ = piece_end_;
    return Finish();
  }
  bool ok() const noexcept { return ok_; }
  // Whether any bytes have gone to the sink yet.
  bool began() const noexcept { return began_; }

 private:
  void Flush();
  // Hands the first `size` bytes to the sink.
  void WriteOut(std::size_t size);
  void Grow(std::size_t size);

  OutputSink& sink_;
  std::size_t batch_bytes_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t piece_end_ = 0;
  bool ok_ = true;
  bool began_ = false;
};

// Runs `write(out)` over an output into `sink`, then hands over the rest.
// Should memory run out before any bytes have gone to the sink, none go, so
// that what the sink holds stays as it was; once some have, what is
// gathered goes out up to its last whole piece, as it would have without the
// failure.
template <class Write>
OutputEnd WriteGuarded(OutputSink& sink, Write&& write) {
  std::optional<DocumentOutput> out;
#ifdef __cpp_exceptions
  try {
#endif
    out.emplace(sink);
    write(*out);
    return {out->Finish(), false};
#ifdef __cpp_exceptions
  } catch (const std::bad_alloc&) {
    if (!out || !out->began()) return {true, true};
    return {out->FinishAtLastPiece(), true};
  }
#endif
}

// A text of up to this many bytes goes in one move of this size.
inline constexpr std::size_t kPaddedMove = 32;

// Writes `text` at `at`, which has room for it and DocumentOutput::kSlack
// bytes more, and returns where it ends. `text` has kPaddedMove readable
// bytes after it (a NameForms form, or a Padded text): a short one goes in
// one move of a fixed size, where a call would cost more than the copy.
inline char* PutPadded(char* at, std::string_view text) {
  if (text.size() <= kPaddedMove)
    std::memcpy(at, text.data(), kPaddedMove);
  else
    std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A text with the readable bytes after it that PutPadded needs.
class Padded {
 public:
  void Assign(std::string_view text) {
    text_.assign(text);
    size_ = text_.size();
    text_.append(kPaddedMove, '\0');
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::string text_;
  std::size_t size_ = 0;
};

// Writes `text` at `at`, which has room for it, and returns where it ends.
inline char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Every number below 100 as two digits.
inline constexpr auto kDecimalPairs = [] {
  std::array<std::array<char, 2>, 100> pairs{};
  for (unsigned number = 0; number < 100; ++number)
    pairs[number] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  return pairs;
}();

// `number` in decimal at `at`, which has room for twenty digits, and where
// it ends: two digits at a time.
inline char* PutDecimal(char* at, std::uint64_t number) {
  std::size_t digits = 1;
  for (std::uint64_t bound = 10; digits < 20 && number >= bound; bound *= 10) ++digits;
  char* const end = at + digits;
  char* digit = end;
  for (; number >= 100; number /= 100) {
    digit -= 2;
    std::memcpy(digit, kDecimalPairs[number % 100].data(), 2);
  }
  if (number >= 10) {
    std::memcpy(digit - 2, kDecimalPairs[number].data(), 2);
  } else {
    digit[-1] = static_cast<char>('0' + number);
  }
  return end;
}

class Document {
 public:
  virtual ~Document() = default;
  // Before the walk; the set is there for a document that says what is in it
  // at its top.
  virtual void Begin(DocumentOutput&, const CarSet&, const InputNames&) {}
  virtual void Car(DocumentOutput& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) = 0;
  // After a walk that went through or met inconsistent data.
  virtual void End(DocumentOutput&, const WalkEnd&) {}
};

std::unique_ptr<Document> MakeTextReport();
std::unique_ptr<Document> MakeHtmlPage();
std::unique_ptr<Document> MakeCsvTable();
std::unique_ptr<Document> MakeJsonArray();

// ---- What both tools' documents show alike ----------------------------------

// The page's head, its one stylesheet (light and dark, printed light) and
// its heading, `title`.
void PutPageHead(DocumentOutput& out, std::string_view title);

// A car line and a colour line of the text report, each with its line end.
void AppendCarLine(std::string& out, const CarHead& car);
void AppendColourLine(std::string& out, const Colour& colour, std::string_view name);

// A name as a JSON string, quotes included; a file name as the caller gives
// it, UTF-8, the same way; a car as the JSON document has it, without its
// colours and its closing brace; a colour as it has it.
void AppendJsonString(std::string& out, std::string_view bytes);
void AppendJsonFileName(std::string& out, std::string_view name);
void AppendJsonCar(std::string& out, std::int64_t index, const CarHead& car);
void AppendJsonColour(std::string& out, std::int64_t index, const Colour& colour, std::string_view name);

// A name as a CSV field: decoded, guarded against being run as a formula,
// quoted where it must be; a number as the CSV's hexadecimal fields have it,
// "0x" and `digits` digits.
void AppendCsvName(std::string& out, std::string_view bytes);
void AppendCsvHex(std::string& out, unsigned value, int digits);

// A name from the files, and a file name as the caller gives it, as page
// text; a colour as its swatch shows it, "#RRGGBB".
std::string HtmlText(std::string_view bytes);
std::string HtmlFileName(std::string_view name);
std::string SwatchColour(const Colour& colour);

// ---- Numbers as text ----------------------------------------------------------

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each byte as two upper-case hexadecimal digits.
inline constexpr auto kHexPairs = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (unsigned byte = 0; byte < 256; ++byte) pairs[byte] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
  return pairs;
}();

inline void PutHex2(char* out, unsigned byte) {
  std::memcpy(out, kHexPairs[byte & 0xFF].data(), 2);
}
inline void PutHex4(char* out, unsigned word) {
  PutHex2(out, word >> 8);
  PutHex2(out + 2, word);
}

// A car's identifier as every document writes it: the high half, `between`
// (a space or nothing), the low half, each four upper-case hexadecimal
// digits; returns where it ends.
inline char* PutIdentifier(char* at, std::uint32_t identifier, std::string_view between) {
  PutHex4(at, identifier >> 16);
  at += 4;
  for (const char c : between) *at++ = c;
  PutHex4(at, identifier & 0xFFFF);
  return at + 4;
}
inline char* PutIdentifier(char* at, const CarHead& car, std::string_view between) {
  return PutIdentifier(at, car.identifier(), between);
}
inline std::string IdentifierText(std::uint32_t identifier, std::string_view between) {
  char text[16];
  return std::string(text, static_cast<std::size_t>(PutIdentifier(text, identifier, between.substr(0, 8)) - text));
}
inline std::string IdentifierText(const CarHead& car, std::string_view between) {
  return IdentifierText(car.identifier(), between);
}

// Text of up to eight bytes, such as a number, held in place.
struct ShortText {
  std::array<char, 8> text{};
  std::size_t size = 0;
  std::string_view view() const { return {text.data(), size}; }
};

// Writes `text` at `at` in one move of eight bytes (within the slack after
// the room asked for) and returns where it ends.
inline char* PutShort(char* at, const ShortText& text) {
  std::memcpy(at, text.text.data(), 8);
  return at + text.size;
}

// Each 5-bit component as the reports show it, times 8, in decimal without
// leading zeros: "0" to "248".
inline constexpr auto kShownDecimal = [] {
  std::array<ShortText, 32> shown{};
  for (unsigned component = 0; component < 32; ++component) {
    std::array<char, 3> digits{};
    std::size_t size = 0;
    for (unsigned value = component * 8; value > 0 || size == 0; value /= 10) digits[size++] = '0' + value % 10;
    for (std::size_t i = 0; i < size; ++i) shown[component].text[i] = digits[size - 1 - i];
    shown[component].size = size;
  }
  return shown;
}();

// ---- Names as text ------------------------------------------------------------

// Names are single-byte text; the page, the CSV table and the JSON document
// show them decoded as Windows-1252. The five bytes that code page leaves
// undefined become the control characters of the same value, as web
// browsers decode them.
inline constexpr std::array<char16_t, 32> kWindows1252From80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr char32_t DecodeWindows1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252From80[byte - 0x80];
  return byte;
}

// The byte a code point is in Windows-1252, as DecodeWindows1252 reads it;
// -1 for one it has no byte for.
constexpr int EncodeWindows1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code < 0x100)) return static_cast<int>(code);
  for (std::size_t k = 0; k < kWindows1252From80.size(); ++k)
    if (kWindows1252From80[k] == code) return static_cast<int>(0x80 + k);
  return -1;
}

// C0 and C1 controls and DEL.
constexpr bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// `code` in UTF-8 into `out`, which has room for four bytes; returns how
// many it took.
constexpr std::size_t PutUtf8(char* out, char32_t code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// What each byte of a name becomes in a document's text.
using ByteForms = std::array<ShortText, 256>;

// The table of `form(code, out)`, which puts the text of a code point and
// returns its size, for each byte decoded as Windows-1252.
template <class Form>
constexpr ByteForms MakeByteForms(Form form) {
  ByteForms forms{};
  for (unsigned byte = 0; byte < 256; ++byte)
    forms[byte].size = form(DecodeWindows1252(static_cast<unsigned char>(byte)), forms[byte].text.data());
  return forms;
}

// Names decoded into UTF-8 as they are (the CSV table).
inline constexpr ByteForms kUtf8Bytes = MakeByteForms([](char32_t code, char* out) { return PutUtf8(out, code); });

inline void AppendForms(std::string& out, std::string_view bytes, const ByteForms& forms) {
  for (const char byte : bytes) out.append(forms[static_cast<unsigned char>(byte)].view());
}

// Calls `put` with each code point of UTF-8 text, such as a file name; each
// longest part that is not UTF-8 gives one U+FFFD, as web browsers decode it.
template <class Put>
void DecodeUtf8(std::string_view text, Put put) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
      put(char32_t{lead});
      ++at;
      continue;
    }
    // How many bytes follow the lead, and the range the first of them keeps
    // to: no overlong forms, no surrogates, nothing past U+10FFFF.
    const std::size_t following = lead >= 0xC2 && lead < 0xE0   ? 1
                                  : lead >= 0xE0 && lead < 0xF0 ? 2
                                  : lead >= 0xF0 && lead < 0xF5 ? 3
                                                                : 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    char32_t code = lead & (0x3F >> following);
    std::size_t taken = 1;
    while (taken <= following && at + taken < text.size()) {
      const unsigned char next = byte(at + taken);
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      code = code << 6 | (next & 0x3F);
      ++taken;
    }
    put(following > 0 && taken == following + 1 ? code : char32_t{0xFFFD});
    at += taken;
  }
}

// Each colour name in a document's own form (escaped, quoted, with what
// follows it in its line), made once per name however many colours carry it.
class NameForms {
 public:
  // Appends the form of `name` to `out`.
  using Form = void (*)(std::string& out, std::string_view name);
  explicit NameForms(Form form) : form_(form) {}

 private:
  static constexpr std::uint32_t kUnmade = UINT32_MAX;

  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t size = kUnmade;
  };

 public:
  // The forms made so far, for a loop to hold in its own variables; valid
  // until the next form is made.
  struct Table {
    const Slot* slots;
    std::size_t count;
    const char* forms;

    // The form of colour name `index`, if it is made.
    std::optional<std::string_view> Find(std::uint16_t index) const {
      if (index >= count || slots[index].size == kUnmade) [[unlikely]]
        return std::nullopt;
      return std::string_view(forms + slots[index].offset, slots[index].size);
    }
  };
  Table table() const { return {slots_.data(), slots_.size(), forms_.data()}; }

  // Makes the form of colour name `index`, with kPaddedMove readable bytes
  // after it (for PutPadded), valid until the next call; the table is to be
  // taken again.
  std::string_view Make(const CarWalk& walk, std::uint16_t index);

 private:
  // Longer forms are made each time, so that a few very long names do not
  // hold memory.
  static constexpr std::size_t kLongestKept = 4096;

  Form form_;
  std::vector<Slot> slots_;
  std::string forms_;  // the forms one after another, then kPaddedMove zeros
  std::string long_form_;
};

// Writes a piece per colour of `run`: `put(at, j, colour, name)` writes it
// at `at`, where there is room for `most` bytes and the colour name's `name`
// form (and DocumentOutput::kSlack after them), and returns where it ends.
// The output and the names are held in this function's own variables, where
// the stores into the pieces cannot be taken to change them; only a form
// longer than a padded move needs room asked for.
template <class PutColour>
void PutColourRun(DocumentOutput& out, NameForms& names, const CarWalk& walk, const ColourRun& run, std::size_t most,
                  PutColour& put) {
  DocumentOutput::Cursor cursor = out.TakeForPieces(most + kPaddedMove);
  NameForms::Table table = names.table();
  for (std::size_t k = 0; k < run.count; ++k) {
    const Colour colour = run[k];
    std::string_view name;
    if (const auto made = table.Find(colour.name)) [[likely]] {
      name = *made;
    } else {
      out.Give(cursor);  // a form made may take memory that runs out
      name = names.Make(walk, colour.name);
      table = names.table();
    }
    if (name.size() > kPaddedMove) out.MakeRoom(cursor, most + name.size());
    cursor.at = put(cursor.at, run.first + static_cast<std::int64_t>(k), colour, name);
    out.EndPiece(cursor);
  }
  out.Give(cursor);
}

// The pieces of every colour of `car`, as PutColourRun writes them.
template <class PutColour>
void PutColours(DocumentOutput& out, NameForms& names, const CarWalk& walk, const Car& car, std::size_t most,
                PutColour&& put) {
  walk.ForEachColourRun(car, [&](const ColourRun& run) { PutColourRun(out, names, walk, run, most, put); });
}

}  // namespace carcolor

/*
 * Writes a car set as a web page, CSV or JSON, and leaves plain text to WriteReport.
 * WriteFormattedReport picks a document for the format, and the walk over the cars hands it one
 * car at a time. The document reads that car's colours through the walk and streams its markup
 * into a buffer, which passes it to the sink in batches. A failed write is remembered in that
 * buffer and ends the walk. Inconsistent data also ends it, but the document is then still closed
 * and the last batch sent.
 */
#include "cli/formats.h"

#include <array>
#include <memory>
#include <string>

namespace carcolor {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Fills the digits from the right, four bits at a time, so short values get leading zeros:
// Hex(0x1F, 4) gives "001F". A value too wide for `digits` loses its upper part.
std::string Hex(unsigned value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int at = digits - 1; at >= 0; --at, value >>= 4) text[static_cast<std::size_t>(at)] = kHexDigits[value & 0xF];
  return text;
}

// What the text report shows for a 5-bit component.
unsigned AsReported(unsigned component) {
  // 31 gives 248 here and not 255. These are the numbers for people and scripts to compare with
  // the text report; Expanded gives the ones to paint with.
  return component * 8;
}

// The full 0-255 range, 31 giving 255, for showing the colour itself.
unsigned Expanded(unsigned component) {
  // Adding 15, half of 31 rounded down, makes the division round to the nearest: 16 gives 4095 /
  // 31 = 132, where the exact value is about 131.6.
  return (component * 255 + 15) / 31;
}

// Names are single-byte text; HTML and JSON show them decoded as
// Windows-1252. The five bytes that code page leaves undefined become the
// control characters of the same value, as web browsers decode them.
char32_t DecodeWindows1252(unsigned char byte) {
  static constexpr std::array<char16_t, 32> kFrom80 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80 to 0x9F need the table. Every other byte is its own code point, 0xE9 giving U+00E9.
  if (byte >= 0x80 && byte < 0xA0) return kFrom80[byte - 0x80];
  return byte;
}

// Covers the codes below the space, 0x7F, and 0x80 to 0x9F. The last range matters for the
// undefined bytes, which decode to themselves: 0x81 stays 0x81 and counts as a control character.
bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Goes up to three bytes, enough for all that DecodeWindows1252 returns, since its table holds
// 16-bit values. U+00E9 becomes C3 A9, and U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Gathers the output and hands it to the sink a batch at a time. After a
// failed write it takes nothing more.
class Output {
 public:
  // Keeps a reference, so the sink has to outlive this object. Nothing is flushed on destruction:
  // the owner has to call Flush for the last batch.
  explicit Output(LineSink& sink) : sink_(sink) {}

  Output& operator<<(std::string_view text) {
    buffer_ += text;
    // The size is tested after the whole text is added, so a batch can be larger than
    // kReportBatchBytes but a piece of text is never split between two.
    if (buffer_.size() >= kReportBatchBytes) Flush();
    return *this;
  }
  Output& operator<<(std::int64_t number) { return *this << std::string_view(std::to_string(number)); }
  Output& operator<<(unsigned number) { return *this << static_cast<std::int64_t>(number); }

  bool Flush() {
    // Once a write has failed the sink is not called again. The buffer is cleared all the same, so
    // output that goes nowhere does not pile up.
    if (ok_ && !buffer_.empty()) ok_ = sink_.Write(buffer_);
    buffer_.clear();
    return ok_;
  }
  // Tells only of batches already handed over. Text still in the buffer has not been tried, so a
  // final answer needs Flush.
  bool ok() const { return ok_; }

 private:
  LineSink& sink_;
  std::string buffer_;
  bool ok_ = true;
};

// One format's way of writing a report. Begin comes once, Car once for each car walked, and End
// once unless a write stopped the walk. An object serves a single report, since it may keep counts
// between the calls.
class Document {
 public:
  virtual ~Document() = default;
  virtual void Begin(Output&) {}
  // The type is written carcolor::Car because the method's own name hides it inside the class.
  virtual void Car(Output& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) = 0;
  // `result` says whether the walk went through or why it stopped.
  virtual void End(Output&, const ReportResult& /*result*/) {}
};

// ---- HTML ------------------------------------------------------------------

std::string HtmlText(std::string_view bytes) {
  // Both kinds of quote are escaped too, so the result can also stand inside an attribute.
  std::string out;
  for (const char byte : bytes) {
    const char32_t code = DecodeWindows1252(static_cast<unsigned char>(byte));
    switch (code) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Control characters have no place in a page's text.
        if (IsControl(code)) {
          // Tabs and line breaks are included: a name holding a line break shows the replacement
          // character there.
          out += "\uFFFD";
        } else {
          AppendUtf8(out, code);
        }
    }
  }
  return out;
}

// Leaves the html and body elements open; HtmlDocument::End closes them after the last table.
constexpr std::string_view kPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<meta name="viewport" content="width=device-width, initial-scale=1"/>
<title>Colour report</title>
<style>
body { font: 15px/1.45 system-ui, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; color: #1f2328;
       background: #fff; max-width: 60rem; margin: 2rem auto; padding: 0 1.25rem; }
h1 { font-size: 1.6rem; font-weight: 600; margin: 0 0 .3rem; }
.legend { color: #59636e; margin: 0 0 2rem; max-width: 44rem; }
table { border-collapse: collapse; table-layout: fixed; width: 100%; margin: 0 0 1.75rem; break-inside: avoid; }
th:first-child { width: 9.5rem; }
th.num { width: 4.5rem; }
caption { text-align: left; font-size: 1.05rem; font-weight: 600; padding: 0 0 .4rem; }
caption .id { font: .95rem ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace;
              color: #59636e; margin-right: .8rem; }
caption .marker { font-size: .75rem; font-weight: 600; color: #7d4e00; background: #fff8c5;
                  border: 1px solid #d4a72c; border-radius: .3rem; padding: .05rem .35rem; margin-right: .5rem; }
th, td { text-align: left; padding: .35rem .7rem; border-bottom: 1px solid #e4e7eb; vertical-align: middle; }
th { font-size: .8rem; font-weight: 600; color: #59636e; border-bottom: 1px solid #c8ced6; }
.num { text-align: right; font-family: ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; }
.swatch { display: inline-block; width: 3rem; height: 1.4rem; border: 1px solid rgba(0, 0, 0, .2);
          border-radius: .3rem; vertical-align: middle; margin-right: .6rem; }
.code { font: .8rem ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace; color: #59636e; }
.none { color: #59636e; font-style: italic; }
.stopped { color: #82071e; background: #ffebe9; border: 1px solid #ff818266; border-radius: .4rem;
           padding: .6rem .9rem; }
footer { color: #59636e; font-size: .85rem; margin-top: 2rem; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print {
  body { font-size: 10pt; max-width: none; margin: 0; padding: 0; }
  .legend { margin-bottom: 1rem; }
  th, td { padding: .15rem .5rem; }
}
</style>
</head>
<body>
<h1>Colour report</h1>
<p class="legend">One table per car: its identifier, the marker [R] where the car has one, and its name; then a row
per paint colour. Each swatch shows the colour with its 5-bit components stretched to the full range, 0 to 255 (31 is
255). The columns R, G and B give the components as the text report does, times 8, from 0 to 248.</p>
)";

// Writes one table for each car and counts cars and colours on the way, because the footer that
// shows the totals comes last.
class HtmlDocument final : public Document {
 public:
  void Begin(Output& out) override { out << kPageHead; }

  void Car(Output& out, std::int64_t, const carcolor::Car& car, const CarWalk& walk) override {
    ++cars_;
    out << "<table>\n<caption><span class=\"id\">" << Hex(car.id_high, 4) << " " << Hex(car.id_low, 4) << "</span>";
    if (car.marked) out << "<span class=\"marker\">[R]</span>";
    out << HtmlText(car.name) << "</caption>\n";
    out << "<thead><tr><th>Colour</th><th class=\"num\">Byte</th><th class=\"num\">R</th><th class=\"num\">G</th>"
           "<th class=\"num\">B</th><th>Name</th></tr></thead>\n<tbody>\n";
    // The cell spans the six columns of the header above, so a new column has to change this
    // number too.
    if (car.colour_count == 0) out << "<tr><td colspan=\"6\" class=\"none\">No colours</td></tr>\n";
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      // Colours are read one by one as their rows are written, so a car's colours are never all
      // held together.
      const Colour colour = walk.ReadColour(car, j);
      ++colours_;
      std::string rgb = "#";
      // Components 31, 16 and 0 become 255, 132 and 0, and so "#FF8400". The R, G and B cells of
      // the same row show 248, 128 and 0.
      for (const unsigned component : {colour.red(), colour.green(), colour.blue()}) rgb += Hex(Expanded(component), 2);
      out << "<tr><td><span class=\"swatch\" style=\"background-color: " << rgb << "\"></span><span class=\"code\">"
          << rgb << "</span></td><td class=\"num\">" << Hex(colour.byte, 2) << "</td><td class=\"num\">"
          << AsReported(colour.red()) << "</td><td class=\"num\">" << AsReported(colour.green())
          << "</td><td class=\"num\">" << AsReported(colour.blue()) << "</td><td>" << HtmlText(colour.name)
          << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
  }

  // Closes the page whether or not the walk went through. A stop for inconsistent data is
  // explained in the page itself, where a reader would otherwise take a short report for a full
  // one.
  void End(Output& out, const ReportResult& result) override {
    if (result.failure == ReportFailure::Inconsistent)
      out << "<p class=\"stopped\">The report stops here. " << HtmlText(Describe(result.inconsistency)) << "</p>\n";
    out << "<footer>" << cars_ << (cars_ == 1 ? " car, " : " cars, ") << colours_
        << (colours_ == 1 ? " colour." : " colours.") << "</footer>\n</body>\n</html>\n";
  }

 private:
  std::int64_t cars_ = 0;
  std::int64_t colours_ = 0;
};

// ---- CSV -------------------------------------------------------------------

// A field as RFC 4180 has it: quoted when it holds a comma, a quote or a line
// break, with its quotes doubled. The bytes pass through unchanged.
std::string CsvField(std::string_view bytes) {
  // A field with none of these characters goes out without quotes.
  if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
  std::string out = "\"";
  for (const char byte : bytes) {
    // The quote is written once here and once below, so a"b comes out as "a""b".
    if (byte == '"') out += '"';
    out += byte;
  }
  return out += '"';
}

// Keeps the empty End it inherits. A report cut short therefore carries no sign of it in the rows,
// and only the returned result tells.
class CsvDocument final : public Document {
 public:
  void Begin(Output& out) override {
    out << "car_index,identifier,marked,car_name,colour_index,byte,red,green,blue,word,colour_name\r\n";
  }

  void Car(Output& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    // The four car fields are built once and repeated on each colour's row. They end in a comma,
    // so the six commas of a car without colours complete the header's eleven columns.
    std::string car_fields = std::to_string(index) + "," + Hex(car.id_high, 4) + Hex(car.id_low, 4) + "," +
                             (car.marked ? "1" : "0") + "," + CsvField(car.name) + ",";
    // A car without colours keeps one row, with the colour fields empty.
    if (car.colour_count == 0) out << car_fields << ",,,,,,\r\n";
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      out << car_fields << j << "," << Hex(colour.byte, 2) << "," << AsReported(colour.red()) << ","
          << AsReported(colour.green()) << "," << AsReported(colour.blue()) << "," << Hex(colour.word, 4) << ","
          << CsvField(colour.name) << "\r\n";
    }
  }
};

// ---- JSON ------------------------------------------------------------------

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (const char byte : bytes) {
    const char32_t code = DecodeWindows1252(static_cast<unsigned char>(byte));
    switch (code) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(code)) {
          out += "\\u00";
          out += Hex(static_cast<unsigned>(code), 2);
        } else {
          AppendUtf8(out, code);
        }
    }
  }
  return out += '"';
}

// Writes the array piece by piece. Hexadecimal values are quoted, since JSON has no hexadecimal
// numbers; the components are plain numbers.
class JsonDocument final : public Document {
 public:
  void Begin(Output& out) override { out << "["; }

  void Car(Output& out, std::int64_t index, const carcolor::Car& car, const CarWalk& walk) override {
    // The comma goes before each car but the one with index 0, so no trailing comma is left
    // wherever the walk stops.
    out << (index == 0 ? "\n" : ",\n") << "{\"index\": " << index << ", \"identifier\": \"" << Hex(car.id_high, 4)
        << Hex(car.id_low, 4) << "\", \"marked\": " << (car.marked ? "true" : "false")
        << ", \"name\": " << JsonString(car.name) << ", \"colours\": [";
    // A car without colours skips the loop and keeps an empty array.
    for (std::int64_t j = 0; j < car.colour_count; ++j) {
      const Colour colour = walk.ReadColour(car, j);
      out << (j == 0 ? "\n" : ",\n") << "  {\"index\": " << j << ", \"byte\": \"" << Hex(colour.byte, 2)
          << "\", \"red\": " << AsReported(colour.red()) << ", \"green\": " << AsReported(colour.green())
          << ", \"blue\": " << AsReported(colour.blue()) << ", \"word\": \"" << Hex(colour.word, 4)
          << "\", \"name\": " << JsonString(colour.name) << "}";
    }
    out << "]}";
  }

  // Closes the array after a stop for inconsistent data too, so what was written still parses.
  // With no cars the output is an empty array.
  void End(Output& out, const ReportResult&) override { out << "\n]\n"; }
};

}  // namespace

// The match is exact and minds the case: "HTML" gives no format.
std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
  if (name == "text") return ReportFormat::Text;
  if (name == "html") return ReportFormat::Html;
  if (name == "csv") return ReportFormat::Csv;
  if (name == "json") return ReportFormat::Json;
  return std::nullopt;
}

// The result is the walk's own unless the last flush fails, and the caller has to look at it even
// when the output is well formed.
ReportResult WriteFormattedReport(ReportFormat format, const CarSet& set, LineSink& sink) {
  std::unique_ptr<Document> document;
  switch (format) {
    // Text returns from here and uses neither a Document nor an Output; it is given the same batch
    // size.
    case ReportFormat::Text: return WriteReport(set, sink, kReportBatchBytes);
    case ReportFormat::Html: document = std::make_unique<HtmlDocument>(); break;
    case ReportFormat::Csv: document = std::make_unique<CsvDocument>(); break;
    case ReportFormat::Json: document = std::make_unique<JsonDocument>(); break;
  }
  Output out(sink);
  document->Begin(out);
  // The callback returns false once a batch could not be written, so the walk need not go on
  // through the remaining cars.
  const ReportResult result = WalkCars(set, [&](std::int64_t index, const Car& car, const CarWalk& walk) {
    document->Car(out, index, car, walk);
    return out.ok();
  });
  // After a failed write the ending is skipped, as it could not reach the sink. Inconsistent data
  // goes on to End instead.
  if (result.failure == ReportFailure::Write) return result;
  document->End(out, result);
  // Sends what is still below the batch size, which for a small report is all of it. A failure
  // here replaces the walk's result, even one that told of inconsistent data.
  if (!out.Flush()) return {ReportFailure::Write};
  return result;
}

}  // namespace carcolor

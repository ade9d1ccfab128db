#include "panel/plot_buffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/runtime.h"

namespace ds {

void PrepareScreenCommands(SharedBlock& b) {
  b.PlotText(1) = b.PlotText(plottxt::kPenUp);
  b.PlotText(2) = b.PlotText(plottxt::kPenDown);
  b.PlotText(3) = "0";
  b.PlotText(4) = "1";
}

namespace {

constexpr std::size_t kLineLimit = 124;
constexpr std::size_t kSepMax = 16;  // longer coordinate separators take the string path

// The last character of a number's text: the plotter takes pen and type digits this way.
std::string LastDigit(Single v) {
  const std::string text = rt::NumberText(v);
  return text.substr(text.size() - 1);
}

// The digits of INT(v). Inside +-(10^7 - 1) that is the integer below or at v, which the
// conversion finds without a floor; 10^7 and beyond print in the E form.
[[gnu::always_inline]] inline char* FloorDigitsTo(char* out, Single v) {
  // Plotter positions are whole and not negative: there the cut is the floor already.
  if (v >= 0 && v < 10000000.0f)
    return std::to_chars(out, out + rt::kNumberTextMax, static_cast<std::uint32_t>(v)).ptr;
  if (v > -9999999.0f && v < 10000000.0f) {
    auto whole = static_cast<std::int32_t>(v);
    if (static_cast<Single>(whole) > v) whole -= 1;
    return std::to_chars(out, out + rt::kNumberTextMax, whole).ptr;
  }
  return rt::DigitsTo(out, rt::Int(v));
}

}  // namespace

Single LineTypeMask(Single t) {
  if (t <= 1 || t > 8) return -1;
  static constexpr std::array<std::int32_t, 9> kMasks = {0,      0,      0x5555, 0x6666, 0x7777,
                                                         0x8888, 0xF6F6, 0x7575, 0xFF18};
  if (t != std::floor(t)) return 0;
  const std::int32_t bits = kMasks[static_cast<std::size_t>(t)];
  return static_cast<Single>(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
}

void PlotBuffer::PlotRecord(Single x, Single y) {
  const Single brk = b.BRK;
  if (x > brk && x < brk + 17) {
    const Single p = x - brk;
    CURCOL = b.SCRMODE == 2 ? 1 : p;
    // The plotter has eight pens: 9 to 16 reuse them.
    if (p > 8) x -= 8;
    const std::string& pensel = b.PlotText(plottxt::kPenSel);
    if (!pensel.empty()) BufferCommand(pensel + LastDigit(rt::Int(x)));
  }
  const bool is_hpgl = hpgl();
  const Single top = is_hpgl ? brk + 7 : brk + 9;
  if (!(y > brk && y < top)) return;
  const Single t = y - brk - 1;
  const std::string& ltype = b.PlotText(plottxt::kLType);
  const std::string& lang = b.PlotText(plottxt::kPlotLang);
  std::string cmd;
  if (is_hpgl && t == 0) {
    cmd = ltype;
  } else if (is_hpgl) {
    cmd = ltype + LastDigit(t) + "," + LastDigit(t);
  } else if (lang == "DMPL") {
    cmd = ltype + LastDigit(t);
  } else {
    static constexpr std::array<Single, 8> kDashLengths = {0, 50, 15, 10, 50, 75, 150, 200};
    const std::string& dashset = b.PlotText(plottxt::kDashSet);
    Single type_no = t;
    Single len = 10 * t;
    if (dashset == "1") {
      const int k = static_cast<int>(t);
      len = (k >= 0 && k < 8 && static_cast<Single>(k) == t) ? kDashLengths[k] : 0;
    } else if (dashset == "2") {
      type_no = t > 0 ? 1 : 0;
    }
    if (len == 0 && b.PlotText(plottxt::kPlotInit) == "AC 1") len = 1;
    if (lang == "APL") type_no += 1;
    cmd = ltype + LastDigit(type_no) + b.PlotText(plottxt::kTerm) + b.PlotText(plottxt::kLtLen) +
          rt::Digits(len);
  }
  BufferCommand(cmd);
  CURSTYLE = LineTypeMask(t + 1);
}

PlotBuffer::MoveTexts PlotBuffer::Resolve() const {
  MoveTexts t;
  t.up = b.PLOTTXT[plottxt::kPenUp - 1];
  t.down = b.PLOTTXT[plottxt::kPenDown - 1];
  t.sep = b.PLOTTXT[plottxt::kCoordSep - 1];
  t.term = b.PLOTTXT[plottxt::kTerm - 1];
  t.hpgl = hpgl();
  t.run_fast = t.hpgl && !t.down.empty() && t.down.size() <= sizeof t.down_text &&
               t.sep.size() == 1 && t.term.size() == 1 && !(t.term[0] >= '0' && t.term[0] <= '9');
  if (t.run_fast) std::memcpy(t.down_text, t.down.data(), t.down.size());
  return t;
}

void PlotBuffer::BeginPass() {
  Flush();
  texts_ = Resolve();
  in_pass_ = true;
}

void PlotBuffer::EndPass() {
  Flush();
  in_pass_ = false;
}

void PlotBuffer::Flush() {
  if (run_len_ == 0) return;
  const std::size_t n = run_len_;
  run_len_ = 0;
  b.PLOTBUF[run_line_].append(run_, n);
}

// The lines as MoveDraw, BufferCommand and Put make them for a draw of these texts, with
// the line's additions gathered in run_ and a line end handled in place.
[[gnu::flatten]] void PlotBuffer::DrawInRun(Single x, Single y) {
  char text[2 * (rt::kNumberTextMax + 1)] = {};  // sep x sep y
  const char sep = texts_.sep[0], term = texts_.term[0];
  char* end = text;
  *end++ = sep;
  end = FloorDigitsTo(end, x);
  *end++ = sep;
  end = FloorDigitsTo(end, y);
  const auto size = static_cast<std::size_t>(end - text);
  const std::size_t down = texts_.down.size();
  if (run_len_ == 0) {
    run_line_ = static_cast<std::size_t>(b.PLOTBUFN);
    run_base_ = Line().size();
  }
  auto gather = [this](const char* from, std::size_t n) {
    std::memcpy(run_ + run_len_, from, n);
    run_len_ += n;
  };
  auto command = [&] {  // the pen-down text and the coordinates
    std::memcpy(run_ + run_len_, texts_.down_text, sizeof texts_.down_text);
    std::memcpy(run_ + run_len_ + down, text + 1, sizeof text - 1);
    run_len_ += down + size - 1;
  };
  if (run_base_ + run_len_ + down + size - 1 >= kLineLimit) {
    // The draw does not fit the line: the run closed, the command whole, on the next
    // line when it does not fit this one either.
    if (RUNOPEN != 0) gather(&term, 1);
    RUNOPEN = 0;
    JOINOK = 0;
    if (run_base_ + run_len_ + down + size + 1 >= kLineLimit) {
      const char close[2] = {term, '\r'};
      gather(close, 2);
      Flush();
      b.PLOTBUFN += 1;
      Line().clear();
      if (b.PLOTBUFN >= b.PLOTBUFMAX) BUFFULL = 1;
      RESUMEIDX = POINTIDX;
      run_line_ = static_cast<std::size_t>(b.PLOTBUFN);
      run_base_ = 0;
    }
    command();
    const char close[2] = {term, '\r'};
    gather(close, 2);
    return;
  }
  JOINOK = 1;
  if (RUNOPEN == 0) {
    RUNOPEN = 1;
    command();
    return;
  }
  // A pen-down text of one character or more leaves room for the separator.
  std::memcpy(run_ + run_len_, text, sizeof text);
  run_len_ += size;
}

void PlotBuffer::MoveDraw(int s, Single x, Single y) {
  if (!plotting()) return;  // the texts would be dropped anyway
  const MoveTexts t = in_pass_ ? texts_ : Resolve();
  const std::string_view prefix = s == 0 ? t.up : t.down;
  const std::string_view sep = t.sep;
  if (sep.size() > kSepMax) {
    BufferCommand(std::string(prefix)
                      .append(rt::Digits(rt::Int(x)))
                      .append(sep)
                      .append(rt::Digits(rt::Int(y))));
    return;
  }
  // sep x sep y in one buffer: a continued run takes all of it, a command all but the
  // first sep.
  char text[2 * (kSepMax + rt::kNumberTextMax)];
  char* end = text;
  // The separator is a character or two: a loop, not a call to copy them.
  for (const char c : sep) *end++ = c;
  char* const coords = end;
  end = FloorDigitsTo(end, x);
  for (const char c : sep) *end++ = c;
  char* const y_text = end;
  end = FloorDigitsTo(end, y);
  // A draw of an HPGL run goes straight in: what BufferCommand would make of it is known
  // without building the command.
  const std::string_view term = t.term;
  const auto y_size = static_cast<std::size_t>(end - y_text);
  if (s == 1 && !prefix.empty() && term.size() <= y_size && t.hpgl) {
    std::string& line = Line();
    const auto whole = prefix.size() + static_cast<std::size_t>(end - coords);
    if (line.size() + whole >= kLineLimit) {
      // What BufferCommand makes of a draw that does not fit the line: the run closed,
      // the command whole, on the next line when it does not fit this one either.
      if (RUNOPEN != 0) line += term;
      RUNOPEN = 0;
      JOINOK = 0;
      Put(prefix, std::string_view(coords, static_cast<std::size_t>(end - coords)), term, "\r");
      return;
    }
    // The terminator is a character or two: compared in place, not by a call.
    bool cut = !term.empty();
    for (std::size_t q = 0; cut && q < term.size(); ++q)
      cut = y_text[y_size - term.size() + q] == term[q];
    const char* const last = cut ? end - term.size() : end;
    JOINOK = 1;
    if (RUNOPEN == 0) {
      RUNOPEN = 1;
      line.append(prefix).append(coords, static_cast<std::size_t>(last - coords));
      return;
    }
    if (line.size() + static_cast<std::size_t>(last - text) < kLineLimit) {
      line.append(text, static_cast<std::size_t>(last - text));
      return;
    }
  }
  // One buffer kept for every other move: a drawing pass makes tens of thousands.
  command_.assign(prefix).append(coords, end);
  BufferCommand(command_);
}

void PlotBuffer::BufferCommand(std::string_view c) {
  if (!plotting()) return;
  const std::string& term = b.PlotText(plottxt::kTerm);
  // The command as it goes into the buffer: head + body + tail + end.
  std::string_view head, body = c, tail, end;
  if (!hpgl()) {
    head = b.PlotText(plottxt::kCmdPrefix);
    tail = term;
  } else {
    const std::string& pendown = b.PlotText(plottxt::kPenDown);
    const bool joinable =
        !pendown.empty() && c.starts_with(pendown) && Line().size() + c.size() < kLineLimit;
    if (joinable && !term.empty() && c.ends_with(term)) body.remove_suffix(term.size());
    if (joinable) {
      if (RUNOPEN == 0) {
        RUNOPEN = 1;
      } else {
        head = b.PlotText(plottxt::kCoordSep);
        body.remove_prefix(pendown.size());
      }
    } else {
      if (RUNOPEN != 0) Line() += term;
      RUNOPEN = 0;
      tail = term;
      end = "\r";
    }
    JOINOK = joinable ? 1 : 0;
  }
  Put(head, body, tail, end);
}

void PlotBuffer::Put(std::string_view head, std::string_view body, std::string_view tail,
                     std::string_view end) {
  const std::string& term = b.PLOTTXT[plottxt::kTerm - 1];
  const std::size_t size = head.size() + body.size() + tail.size() + end.size();
  std::string* line = &Line();
  if (line->size() + size >= kLineLimit) {
    *line += term;
    *line += '\r';
    b.PLOTBUFN += 1;
    line = &Line();
    line->clear();
    if (b.PLOTBUFN >= b.PLOTBUFMAX) BUFFULL = 1;
    RESUMEIDX = POINTIDX;
    JOINOK = 0;
    RUNOPEN = 0;
  }
  line->append(head).append(body).append(tail).append(end);
}

void PlotBuffer::AddLine(std::string text) {
  Flush();
  b.PLOTBUFN += 1;
  Line() = std::move(text);
}

void PlotBuffer::EndPlotPass() {
  EndPass();
  if (!plotting()) return;
  BufferCommand(b.PlotText(plottxt::kPartEnd));
  if (BUFFULL != 0) {
    AddLine("^");
    return;
  }
  const std::string& term = b.PlotText(plottxt::kTerm);
  BufferCommand(b.PlotText(plottxt::kEndA) + term + b.PlotText(plottxt::kEndB));
  AddLine("^");
}

void PlotBuffer::Clear() {
  const auto lines = static_cast<std::size_t>(std::max<Single>(b.PLOTBUFMAX, 0)) + 2;
  if (b.PLOTBUF.size() < lines) b.PLOTBUF.resize(lines);
  for (std::string& line : b.PLOTBUF) line.clear();
  run_len_ = 0;
  b.PLOTBUFN = 0;
  JOINOK = 0;
  RUNOPEN = 0;
}

}  // namespace ds

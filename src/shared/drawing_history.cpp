/*
 * Keeps undo and redo as differences between states of the drawing. A baseline holds the last
 * state seen: the encoded fields, the point arrays and the last live index. Note compares the
 * block with it, stores a step that leads from the block back to the baseline, and then moves the
 * baseline on. Undo and Redo share Step, which applies the newest step of one stack and pushes its
 * reverse on the other. A patch rebuilds its target only from the arrays it was made from, so the
 * baseline must follow the block. Serialize and Deserialize carry the whole history through bytes.
 */
#include "shared/drawing_history.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace ds {

namespace {

// Singles by their bits, so a NaN limit or a -0 is the same value as itself and never a
// change.
bool Same(Single a, Single b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool Same(Integer a, Integer b) { return a == b; }

// Both vectors must hold at least n entries; callers compare the sizes or limit n first.
template <class T>
bool SameRange(const std::vector<T>& a, const std::vector<T>& b, std::size_t n) {
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin(),
                    [](T x, T y) { return Same(x, y); });
}

// Most notes find the arrays as they were: a comparison is cheaper than a copy.
template <class T>
void CopyIfChanged(const std::vector<T>& from, std::vector<T>& to) {
  if (from.size() != to.size() || !SameRange(from, to, from.size())) to = from;
}

// The last live index for M in an array of n entries.
int LiveEnd(Single m, std::size_t n) {
  const Single top = static_cast<Single>(n) - 1;
  // The negated test sends NaN as well as zero and negative values to 0. A fraction is cut off and
  // a large M stops at the last entry: with n = 10, M = 12 gives 9.
  if (!(m > 0) || n == 0) return 0;
  return static_cast<int>(std::min(m, top));
}

// The visiting order is the byte layout of the encoded fields, so encoding, decoding and saved
// histories all depend on it. Block may be const for encoding or mutable for decoding.
template <class Block, class Visitor>
void VisitDrawingFields(Block& b, Visitor&& v) {
  // SCALEX, SCALEY and PEN are left out: the cursor loop and every redraw derive the
  // scale from the limits and the pen from the breaks.
  for (auto* f : {&b.XMIN, &b.XMAX, &b.YMIN, &b.YMAX, &b.FRAMEW, &b.FRAMEH, &b.PLOTW, &b.PLOTH,
                  &b.M0, &b.M, &b.GRIDON, &b.ZXMIN, &b.ZXMAX, &b.ZYMIN, &b.ZYMAX, &b.GRIDNX,
                  &b.GRIDNY, &b.LASTSTART, &b.LASTEND})
    v(*f);
  for (auto& f : b.CPT) v(f);
  v(b.LAYERNAME);
  v(b.LAYERDRIVE);
}

// Values go out as raw bytes in the machine's own order, without tags, so Reader must ask for the
// same types in the same sequence.
class Writer {
 public:
  std::vector<std::uint8_t> bytes;
  void Raw(const void* p, std::size_t n) {
    if (n == 0) return;  // an empty vector's data() may be null
    const auto* c = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), c, c + n);
  }
  void U32(std::uint32_t v) { Raw(&v, sizeof v); }
  void I32(std::int32_t v) { Raw(&v, sizeof v); }
  void Text(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  template <class T>
  void Vec(const std::vector<T>& v) {
    U32(static_cast<std::uint32_t>(v.size()));
    Raw(v.data(), v.size() * sizeof(T));
  }
  template <class T>
  void Patch(const ArrayPatch<T>& p) {
    for (std::int32_t f : {p.from_m, p.to_m, p.prefix, p.suffix, p.dead_first}) I32(f);
    Vec(p.mid);
    Vec(p.dead);
  }
};

// Each read is checked against the bytes left before anything is copied, and throws when they do
// not suffice.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
  void Raw(void* p, std::size_t n) {
    // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + n could.
    if (n > bytes_.size() - at_) throw std::runtime_error("undo history: truncated");
    if (n == 0) return;  // an empty vector's data() may be null
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    Raw(&v, sizeof v);
    return v;
  }
  std::int32_t I32() {
    std::int32_t v = 0;
    Raw(&v, sizeof v);
    return v;
  }
  std::string Text() {
    std::string s(Count(1), '\0');
    Raw(s.data(), s.size());
    return s;
  }
  template <class T>
  std::vector<T> Vec() {
    std::vector<T> v(Count(sizeof(T)));
    Raw(v.data(), v.size() * sizeof(T));
    return v;
  }
  template <class T>
  ArrayPatch<T> Patch() {
    ArrayPatch<T> p;
    for (std::int32_t* f : {&p.from_m, &p.to_m, &p.prefix, &p.suffix, &p.dead_first}) *f = I32();
    p.mid = Vec<T>();
    p.dead = Vec<T>();
    return p;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  // Checks a count before the caller allocates for it. Dividing avoids an overflowing product:
  // with 40 bytes left and 4 per element, a count above 10 is refused.
  std::size_t Count(std::size_t each) {
    const std::uint32_t n = U32();
    if (n > (bytes_.size() - at_) / each) throw std::runtime_error("undo history: bad count");
    return n;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

constexpr char kMagic[8] = {'D', 'S', 'U', 'N', 'D', 'O', '1', '\n'};

// A patch read from a file must stay inside the arrays it is applied to.
template <class T>
void CheckPatch(const ArrayPatch<T>& p, std::size_t n) {
  const auto in = [n](std::int64_t v) { return v >= 0 && v < static_cast<std::int64_t>(n); };
  // Prefix, mid and suffix must fill entries 0..to_m exactly: for to_m = 5, a prefix of 2, 3
  // entries of mid and a suffix of 1 make 6. The sums use 64 bits so that hostile-sized 32-bit
  // values cannot overflow them.
  const std::int64_t mid_end = std::int64_t{p.prefix} + static_cast<std::int64_t>(p.mid.size());
  const bool ok = in(p.from_m) && in(p.to_m) && p.prefix >= 0 && p.suffix >= 0 &&
                  p.suffix <= std::min(p.from_m, p.to_m) + 1 &&
                  mid_end + p.suffix == std::int64_t{p.to_m} + 1 && p.from_m - p.suffix + 1 >= 0 &&
                  p.dead_first >= 0 &&
                  std::int64_t{p.dead_first} + static_cast<std::int64_t>(p.dead.size()) <=
                      static_cast<std::int64_t>(n);
  if (!ok) throw std::runtime_error("undo history: a patch outside the arrays");
}

}  // namespace

// Splits the target into a start and an end shared with the source and the entries between. From 0
// A B C D to 0 A C D the prefix is 2, the suffix is 2 and mid is empty. Both spans must have the
// same size, with from_m and to_m valid indices in them.
template <class T>
ArrayPatch<T> MakePatch(std::span<const T> from, int from_m, std::span<const T> to, int to_m) {
  ArrayPatch<T> p;
  p.from_m = from_m;
  p.to_m = to_m;
  const int shorter = std::min(from_m, to_m) + 1;
  int pre = 0;
  while (pre < shorter &&
         Same(from[static_cast<std::size_t>(pre)], to[static_cast<std::size_t>(pre)]))
    ++pre;
  int suf = 0;
  // Counting pre in the limit keeps the two runs from overlapping in repeated values: from 7 7 7
  // to 7 7 the prefix takes both entries and the suffix stays 0.
  while (pre + suf < shorter && Same(from[static_cast<std::size_t>(from_m - suf)],
                                     to[static_cast<std::size_t>(to_m - suf)]))
    ++suf;
  p.prefix = pre;
  p.suffix = suf;
  p.mid.assign(to.begin() + pre, to.begin() + (to_m - suf + 1));
  // Past to_m nothing above has written: what differs there is the target's own.
  std::size_t first = static_cast<std::size_t>(to_m) + 1, last = to.size();
  while (first < last && Same(from[first], to[first])) ++first;
  while (last > first && Same(from[last - 1], to[last - 1])) --last;
  // When the tails agree, first and last both reach the array's end and dead is empty.
  p.dead_first = static_cast<std::int32_t>(first);
  p.dead.assign(to.begin() + static_cast<std::ptrdiff_t>(first),
                to.begin() + static_cast<std::ptrdiff_t>(last));
  return p;
}

// Turns the source state into the target in place; the array keeps its size. The suffix must move
// before mid is written: with from_m 3, to_m 4, prefix 2 and suffix 2, it moves from entry 2 to
// entry 3, and mid then overwrites entry 2.
template <class T>
void ApplyPatch(const ArrayPatch<T>& p, std::vector<T>& a) {
  const auto src = a.begin() + (p.from_m - p.suffix + 1);
  const auto dst = a.begin() + (p.to_m - p.suffix + 1);
  // The two places may overlap, so the copy runs forward when moving down and backward when moving
  // up; otherwise entries would be overwritten before they are read.
  if (dst < src) {
    std::copy(src, src + p.suffix, dst);
  } else if (dst > src) {
    std::copy_backward(src, src + p.suffix, dst + p.suffix);
  }
  std::copy(p.mid.begin(), p.mid.end(), a.begin() + p.prefix);
  std::copy(p.dead.begin(), p.dead.end(), a.begin() + p.dead_first);
}

// The template bodies stand in a source file, so code outside it can link only against the element
// types instantiated here.
template ArrayPatch<Single> MakePatch(std::span<const Single>, int, std::span<const Single>, int);
template ArrayPatch<Integer> MakePatch(std::span<const Integer>, int, std::span<const Integer>,
                                       int);
template void ApplyPatch(const ArrayPatch<Single>&, std::vector<Single>&);
template void ApplyPatch(const ArrayPatch<Integer>&, std::vector<Integer>&);

// The result is a container of bytes, not readable text. Note also compares it to detect a change,
// which makes numbers compare by their bits.
std::string EncodeDrawingFields(const SharedBlock& b) {
  Writer w;
  VisitDrawingFields(b, [&w](const auto& f) {
    if constexpr (std::is_same_v<std::decay_t<decltype(f)>, std::string>) {
      w.Text(f);
    } else {
      w.Raw(&f, sizeof f);
    }
  });
  return {w.bytes.begin(), w.bytes.end()};
}

void DecodeDrawingFields(std::string_view bytes, SharedBlock& b) {
  Reader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  VisitDrawingFields(b, [&r](auto& f) {
    if constexpr (std::is_same_v<std::decay_t<decltype(f)>, std::string>) {
      f = r.Text();
    } else {
      r.Raw(&f, sizeof f);
    }
  });
}

// step_bytes_ grows and shrinks by this value, so a step must not change between entering a stack
// and leaving it.
std::size_t HistoryStep::Bytes() const {
  return sizeof(*this) + what.size() + fields.size() + x.Bytes() + y.Bytes() + sx.Bytes() +
         sy.Bytes();
}

void DrawingHistory::Reset(const SharedBlock& b) {
  undo_.clear();
  redo_.clear();
  step_bytes_ = 0;
  started_ = true;
  Take(b, true);
}

// Makes b the new baseline without recording a step. Without with_screen the old screen arrays
// stay, sizes included.
void DrawingHistory::Take(const SharedBlock& b, bool with_screen) {
  fields_ = EncodeDrawingFields(b);
  CopyIfChanged(b.X, x_);
  CopyIfChanged(b.Y, y_);
  if (with_screen) {
    CopyIfChanged(b.SX, sx_);
    CopyIfChanged(b.SY, sy_);
  }
  // Uses the size of x_, so it must follow the copy above.
  m_ = LiveEnd(b.M, x_.size());
}

// The step leads backwards, from b to the baseline, so it must be built before Take replaces the
// baseline.
HistoryStep DrawingHistory::StepTo(const SharedBlock& b, bool with_screen,
                                   std::string_view what) const {
  HistoryStep s;
  s.what = std::string(what);
  s.fields = fields_;
  const int bm = LiveEnd(b.M, b.X.size());
  s.x = MakePatch<Single>(b.X, bm, x_, m_);
  s.y = MakePatch<Single>(b.Y, bm, y_, m_);
  s.screen = with_screen;
  if (with_screen) {
    s.sx = MakePatch<Integer>(b.SX, bm, sx_, m_);
    s.sy = MakePatch<Integer>(b.SY, bm, sy_, m_);
  }
  return s;
}

bool DrawingHistory::Note(const SharedBlock& b, std::string_view what) {
  if (!started_) {
    Reset(b);
    return false;
  }
  // Patches cannot cross a change of array size. If all four arrays agree on the new size the
  // history starts afresh; otherwise the baseline and both stacks stay and nothing is recorded.
  if (b.X.size() != x_.size() || b.Y.size() != y_.size()) {
    const std::size_t n = b.X.size();
    if (b.Y.size() == n && b.SX.size() == n && b.SY.size() == n) Reset(b);
    return false;
  }
  const bool with_screen = b.SX.size() == sx_.size() && b.SY.size() == sy_.size();
  const std::string fields = EncodeDrawingFields(b);
  // Covers the longer of the two live ranges: last indices 4 and 6 give 7 entries. A difference
  // beyond it, or only in the screen arrays, makes no step.
  const std::size_t live = static_cast<std::size_t>(std::max(m_, LiveEnd(b.M, b.X.size()))) + 1;
  const bool changed = fields != fields_ || !SameRange(b.X, x_, live) || !SameRange(b.Y, y_, live);
  if (!changed) {
    // Entries past the live range or screen points may still differ, and the next patch must start
    // from what the block really holds.
    Take(b, with_screen);
    return false;
  }
  HistoryStep s = StepTo(b, with_screen, what);
  // A new edit ends the redo line, so the bytes of its steps leave the total before the stack is
  // cleared.
  for (const HistoryStep& r : redo_) step_bytes_ -= r.Bytes();
  redo_.clear();
  step_bytes_ += s.Bytes();
  undo_.push_back(std::move(s));
  Take(b, with_screen);
  Trim();
  return true;
}

// Moves the block one step along from and leaves the way back on to. With nothing to step to, or
// other array sizes, it returns nullopt and changes neither the block nor the stacks.
std::optional<std::string> DrawingHistory::Step(SharedBlock& b, std::deque<HistoryStep>& from,
                                                std::deque<HistoryStep>& to) {
  if (from.empty() || b.X.size() != x_.size() || b.Y.size() != y_.size()) return std::nullopt;
  HistoryStep s = std::move(from.back());
  from.pop_back();
  step_bytes_ -= s.Bytes();
  const bool with_screen = s.screen && b.SX.size() == sx_.size() && b.SY.size() == sy_.size();
  // This also restores M, which the index check and StepTo below rely on.
  DecodeDrawingFields(s.fields, b);
  ApplyPatch(s.x, b.X);
  ApplyPatch(s.y, b.Y);
  if (with_screen) {
    ApplyPatch(s.sx, b.SX);
    ApplyPatch(s.sy, b.SY);
  }
  // The indices the lookups left may name entries the list no longer has.
  for (Integer* i : {&b.IU, &b.IUPREV, &b.IUPREV2})
    if (*i > b.M) *i = 0;
  // The baseline still holds the state before this step, so the reverse is built from it before
  // Take moves it on.
  HistoryStep back = StepTo(b, with_screen, s.what);
  step_bytes_ += back.Bytes();
  to.push_back(std::move(back));
  Take(b, with_screen);
  return s.what;
}

// Moves the baseline to b while keeping both stacks, so the change makes no step of its own and
// the next Note measures from here.
void DrawingHistory::Absorb(const SharedBlock& b) {
  if (!started_ || b.X.size() != x_.size() || b.Y.size() != y_.size()) return;
  Take(b, b.SX.size() == sx_.size() && b.SY.size() == sy_.size());
}

std::optional<std::string> DrawingHistory::Undo(SharedBlock& b) { return Step(b, undo_, redo_); }
std::optional<std::string> DrawingHistory::Redo(SharedBlock& b) { return Step(b, redo_, undo_); }

void DrawingHistory::Trim() {
  // The oldest steps go first, and kMinSteps of them stay even over the byte budget. Note calls
  // this after emptying redo_, so the total then counts undo_ alone.
  while (undo_.size() > kMinSteps && (undo_.size() > kMaxSteps || step_bytes_ > kByteBudget)) {
    step_bytes_ -= undo_.front().Bytes();
    undo_.pop_front();
  }
}

// The baseline is not part of step_bytes_, so Trim does not weigh it.
std::size_t DrawingHistory::BaselineBytes() const {
  return fields_.size() + (x_.size() + y_.size()) * sizeof(Single) +
         (sx_.size() + sy_.size()) * sizeof(Integer);
}

// Writes the baseline, then the undo and redo stacks, each oldest first. m_ and step_bytes_ are
// left out because Deserialize works them out again. Screen patches are written even when the flag
// is 0, so that each step has the same layout.
std::vector<std::uint8_t> DrawingHistory::Serialize(std::string_view program) const {
  Writer w;
  w.Raw(kMagic, sizeof kMagic);
  w.Text(program);
  w.Text(fields_);
  w.Vec(x_);
  w.Vec(y_);
  w.Vec(sx_);
  w.Vec(sy_);
  for (const auto* stack : {&undo_, &redo_}) {
    w.U32(static_cast<std::uint32_t>(stack->size()));
    for (const HistoryStep& s : *stack) {
      w.Text(s.what);
      w.Text(s.fields);
      w.U32(s.screen ? 1 : 0);
      w.Patch(s.x);
      w.Patch(s.y);
      w.Patch(s.sx);
      w.Patch(s.sy);
    }
  }
  // A member of a local is not moved implicitly on return; without std::move the buffer would be
  // copied.
  return std::move(w.bytes);
}

// Builds the history aside and returns it only when everything has been read and checked;
// otherwise it throws. program may already be set by then.
DrawingHistory DrawingHistory::Deserialize(std::span<const std::uint8_t> bytes,
                                           std::string& program) {
  Reader r(bytes);
  char magic[sizeof kMagic];
  r.Raw(magic, sizeof magic);
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
    throw std::runtime_error("undo history: not ours");
  DrawingHistory h;
  program = r.Text();
  h.fields_ = r.Text();
  h.x_ = r.Vec<Single>();
  h.y_ = r.Vec<Single>();
  h.sx_ = r.Vec<Integer>();
  h.sy_ = r.Vec<Integer>();
  const std::size_t n = h.x_.size();
  // All patches are checked against the single size n, so the four arrays must share it and hold
  // at least entry 0.
  if (n == 0 || h.y_.size() != n || h.sx_.size() != n || h.sy_.size() != n)
    throw std::runtime_error("undo history: arrays of different sizes");
  // A scratch block: it yields M for the last live index.
  SharedBlock probe;
  DecodeDrawingFields(h.fields_, probe);
  h.m_ = LiveEnd(probe.M, n);
  for (auto* stack : {&h.undo_, &h.redo_}) {
    const std::uint32_t count = r.U32();
    for (std::uint32_t i = 0; i < count; ++i) {
      HistoryStep s;
      s.what = r.Text();
      s.fields = r.Text();
      // The decoded values are not kept; this makes truncated fields fail here rather than in a
      // later Undo or Redo.
      DecodeDrawingFields(s.fields, probe);
      s.screen = r.U32() != 0;
      s.x = r.Patch<Single>();
      s.y = r.Patch<Single>();
      s.sx = r.Patch<Integer>();
      s.sy = r.Patch<Integer>();
      CheckPatch(s.x, n);
      CheckPatch(s.y, n);
      // Step applies screen patches only when the flag is set, so only then must they fit.
      if (s.screen) {
        CheckPatch(s.sx, n);
        CheckPatch(s.sy, n);
      }
      h.step_bytes_ += s.Bytes();
      stack->push_back(std::move(s));
    }
  }
  if (!r.AtEnd()) throw std::runtime_error("undo history: bytes after the end");
  h.started_ = true;
  return h;
}

}  // namespace ds

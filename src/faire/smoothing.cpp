// The smoothing pass. Done literally, each polyline moves the whole tail of the list up
// by its growth, which costs polylines x list length. Here the old list from the range's
// start on is kept aside once, the produced part is written straight into the list, and
// reads behind it go to the old list shifted by the growth so far. What was not taken of
// the old list is put back behind the produced part at the end, so the pass is linear and
// leaves the same values, bit for bit, in the same fields.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "faire/faire.h"
#include "platform/runtime.h"

namespace ds {
namespace {

constexpr double kFirstToneHz = 110;
constexpr double kSecondToneHz = 90;

bool IsWhole(Single v) { return std::isfinite(v) && std::floor(v) == v; }

// The fields are whole numbers below 2^24 here, so an index is the value itself. It goes
// through a signed integer: the hardware converts that without a branch.
std::size_t At(Single v) { return static_cast<std::size_t>(static_cast<std::int32_t>(v)); }

void PlayTone(const ToneFn& tone, double freq_hz, double len_ticks) {
  if (len_ticks != 0) tone(freq_hz, len_ticks);
}

// The requests the editor can hand over: anything else could read or write outside the
// arrays. The growth bound is the editor's own check against MAXPTS: the intervals of all
// polylines together are at most IEND - ISTART.
bool Acceptable(const SharedBlock& b) {
  if (b.X.size() != b.Y.size() || b.X.empty()) return false;
  if (!IsWhole(b.KPTS) || b.KPTS < 2) return false;
  if (!IsWhole(b.M) || !IsWhole(b.ISTART) || !IsWhole(b.IEND)) return false;
  if (b.M < 0 || b.M > static_cast<double>(b.X.size() - 1)) return false;
  if (b.IEND < b.ISTART) return true;  // nothing to scan: the pass changes nothing
  if (b.ISTART < 1 || b.IEND > b.M) return false;
  const double growth =
      (static_cast<double>(b.IEND) - b.ISTART) * (static_cast<double>(b.KPTS) - 2);
  const double last = static_cast<double>(b.M) + growth;
  return last <= b.MAXPTS && last <= static_cast<double>(b.X.size() - 1) && last < 16777216.0;
}

class Pass {
 public:
  Pass(SharedBlock& b, const ToneFn& tone)
      : b_(b), tone_(tone), old_m_(At(b.M)), start_(At(b.ISTART)), read_(start_) {
    // The old list from the range's start to M, one block for both coordinates, with
    // entry start_ at [1]. The produced part has room in the list: Acceptable bounds the
    // growth by what the list holds.
    const std::size_t kept = old_m_ - start_ + 2;
    old_.reset(new Single[2 * kept]);
    old_x_ = old_.get();
    old_y_ = old_x_ + kept;
    old_x_[0] = old_y_[0] = 0;
    const auto from = b.X.begin() + static_cast<std::ptrdiff_t>(start_);
    std::copy_n(from, kept - 1, old_x_ + 1);
    std::copy_n(b.Y.begin() + static_cast<std::ptrdiff_t>(start_), kept - 1, old_y_ + 1);
    // The curve parameter of every sample is the same for each interval. Without two
    // entries in the range no polyline is smoothed, and KPTS is not bounded by MAXPTS.
    const Single kpts = b.KPTS;
    t_.push_back(0);
    if (b.IEND > b.ISTART) {
      for (Single j = 1; j <= kpts; j += 1) t_.push_back((j - 1) / (kpts - 1));
      kpts_ = static_cast<std::int64_t>(kpts);
    }
  }

  void Run() {
    try {
      Scan();
    } catch (...) {
      Flush();  // an overflow of LOOPI leaves the list as far as it had got
      throw;
    }
    Flush();
  }

 private:
  // The range's main procedure; ISTART and IEND are its working variables. They and the
  // counts are whole numbers below 2^24 (Acceptable), so they are counted in integers,
  // with the values the singles would have, and stored before Smooth reads them.
  void Scan() {
    using Count = std::int64_t;
    auto istart = static_cast<Count>(b_.ISTART);
    auto iend = static_cast<Count>(b_.IEND);
    auto store = [&] {
      b_.ISTART = static_cast<Single>(istart);
      b_.IEND = static_cast<Single>(iend);
    };
    const Count total = iend - istart + 1;
    Count done = 0;
    Count scan_from = istart;
    Count range_end = iend;
    for (;;) {
      if (scan_from <= range_end) {
        const auto from = static_cast<std::size_t>(scan_from);
        const auto to = static_cast<std::size_t>(range_end);
        std::size_t k = from;
        const std::size_t tail = read_ + growth_;
        while (k <= to && k < tail && !(ViewX(k) >= b_.BRK)) ++k;
        // Behind the produced part the list is the old one, shifted by the growth.
        if (k >= tail && k <= to) {
          const Single brk = b_.BRK;
          const Single* const x = old_x_;
          std::size_t old = k - growth_ - base();
          const std::size_t old_to = to - growth_ - base();
          while (old <= old_to && !(x[old] >= brk)) ++old;
          k = old + base() + growth_;
        }
        done += static_cast<Count>(k - from);
        if (k <= to) iend = static_cast<Count>(k) - 1;
      }
      if (iend - 1 > istart) {
        store();
        const Count new_sep = Smooth(istart, iend);
        if (!(total - 1 > done)) return;
        // The next scan starts on the break record that followed the polyline.
        istart = new_sep;
        iend = istart - done + total - 1;
        scan_from = istart;
        range_end = iend;
        continue;
      }
      if (!(total - 1 > done)) {
        store();
        return;
      }
      // A short polyline, or none: count the break record and scan on behind it.
      scan_from = iend + 2;
      done += 1;
      istart = scan_from;
      iend = range_end;
    }
  }

  // X at an index of the list as it would stand now had every polyline so far moved
  // the tail itself.
  Single ViewX(std::size_t i) const {
    if (i >= read_ + growth_) return old_x_[i - growth_ - base()];
    return b_.X[i];
  }

  // Where old index i stands in the kept block: at i - base().
  std::size_t base() const { return start_ - 1; }

  // One polyline, istart..iend of the current list (ISTART and IEND hold them); returns
  // newSep. Counted in integers, as Scan counts.
  std::int64_t Smooth(std::int64_t istart, std::int64_t iend) {
    PlayTone(tone_, kFirstToneHz, static_cast<double>(2 * b_.SNDLEN));
    PlayTone(tone_, kSecondToneHz, b_.SNDLEN);

    // The entries since the last polyline (short polylines, breaks) keep their values.
    const std::size_t first = static_cast<std::size_t>(istart) - growth_;
    for (std::size_t k = read_; k < first; ++k, ++out_n_) {
      b_.X[start_ + out_n_] = old_x_[k - base()];
      b_.Y[start_ + out_n_] = old_y_[k - base()];
    }
    read_ = first;

    const std::int64_t new_sep = (iend - istart) * (kpts_ - 1) + istart + 1;
    const std::int64_t new_m = static_cast<std::int64_t>(b_.M) + (new_sep - iend) - 1;
    const auto n_points = static_cast<std::size_t>(iend - istart + 1);
    px_at_ = old_x_ + (first - 1 - base());
    py_at_ = old_y_ + (first - 1 - base());
    constexpr std::int64_t kLoopMax = 32766;  // LOOPI holds every index and every index + 1
    if (istart >= 1 && iend <= kLoopMax && new_sep <= kLoopMax && new_m <= kLoopMax) {
      // The copy and tail loops end where they always do; no step can overflow.
      b_.M = static_cast<Single>(new_m);
      b_.LOOPI = static_cast<Integer>(new_m >= new_sep ? new_sep - 1 : new_m);
    } else {
      b_.LOOPI = rt::CInt(static_cast<Single>(istart));
      const Integer copy_end = rt::CInt(static_cast<Single>(iend));
      b_.LOOPI = copy_end;
      b_.LOOPI = rt::AddInt(copy_end, 1);
      b_.M = static_cast<Single>(new_m);
      // The tail loop runs from M down to newSep; its moves are made once, in Flush.
      b_.LOOPI = rt::CInt(b_.M);
      const Integer move_end = rt::CInt(static_cast<Single>(new_sep));
      if (b_.LOOPI >= move_end) b_.LOOPI = rt::SubInt(move_end, 1);
    }

    Resample(static_cast<long>(n_points));
    read_ += n_points;
    growth_ = static_cast<std::size_t>(new_sep) - read_;
    return new_sep;
  }

  // Tangents and the Hermite samples, appended to the produced part. The tangents roll
  // along: t(i + 1) is worked out when interval i needs it, in the order and with the
  // operations of the list of tangents it stands for.
  void Resample(long n) {
    const Single* const px = px_at_;
    const Single* const py = py_at_;
    const long last_inner = n - 1;
    const long ni = n;
    if (ni < 3) return;  // Smooth hands over three points or more
    Single tx_next = (px[3] - px[1]) * 0.5f, ty_next = (py[3] - py[1]) * 0.5f;  // t(2)
    Single tx = 2 * (px[2] - px[1]) - tx_next, ty = 2 * (py[2] - py[1]) - ty_next;
    // Each interval gives its samples but the last, which is the next one's first; the
    // final interval gives it too.
    const auto per_interval = t_.size() - 2;
    Single* ox = b_.X.data() + start_ + out_n_;
    Single* oy = b_.Y.data() + start_ + out_n_;
    out_n_ += static_cast<std::size_t>(last_inner) * per_interval + 1;
    const Single* ts = t_.data();
    for (long i = 1; i <= last_inner; ++i) {
      if (i > 1) {
        tx_next = i + 1 < ni ? (px[i + 2] - px[i]) * 0.5f : 2 * (px[ni] - px[ni - 1]) - tx;
        ty_next = i + 1 < ni ? (py[i + 2] - py[i]) * 0.5f : 2 * (py[ni] - py[ni - 1]) - ty;
      }
      const Single by = (ty - py[i + 1]) + py[i];
      const Single ay = ((2 * (py[i + 1] - py[i])) - ty) - ty_next;
      const Single bx = (tx - px[i + 1]) + px[i];
      const Single ax = ((2 * (px[i + 1] - px[i])) - tx) - tx_next;
      const Single x0 = px[i], dx = px[i + 1] - px[i];
      const Single y0 = py[i], dy = py[i + 1] - py[i];
      const std::size_t samples = i == last_inner ? per_interval + 1 : per_interval;
      for (std::size_t j = 1; j <= samples; ++j) {
        const Single t = ts[j];
        *ox++ = (x0 + dx * t) + ((1 - t) * (ax * t + bx)) * t;
        *oy++ = (y0 + dy * t) + ((1 - t) * (ay * t + by)) * t;
      }
      tx = tx_next, ty = ty_next;
    }
  }

  // What was not taken of the old list goes behind the produced part.
  void Flush() {
    if (read_ <= old_m_ && growth_ > 0) {
      const std::size_t n = old_m_ + 1 - read_;
      const auto dest = static_cast<std::ptrdiff_t>(read_ + growth_);
      std::copy_n(old_x_ + (read_ - base()), n, b_.X.begin() + dest);
      std::copy_n(old_y_ + (read_ - base()), n, b_.Y.begin() + dest);
    }
  }

  SharedBlock& b_;
  const ToneFn& tone_;
  const std::size_t old_m_;
  const std::size_t start_;        // where the range began: the produced part starts here
  std::size_t read_;               // old index of the first entry not yet taken
  std::size_t growth_ = 0;         // points added so far
  std::unique_ptr<Single[]> old_;  // the kept old list: x, then y
  Single* old_x_ = nullptr;
  Single* old_y_ = nullptr;
  std::size_t out_n_ = 0;          // entries produced so far, from start_ on
  const Single* px_at_ = nullptr;  // the polyline's points, from [1]
  const Single* py_at_ = nullptr;
  std::vector<Single> t_;  // t_[j] for the samples j = 1..KPTS
  std::int64_t kpts_ = 0;  // KPTS, once a polyline can be smoothed
};

}  // namespace

bool SmoothRange(SharedBlock& b, const ToneFn& tone) {
  if (!Acceptable(b)) return false;
  if (b.IEND < b.ISTART) return true;
  Pass(b, tone).Run();
  return true;
}

}  // namespace ds

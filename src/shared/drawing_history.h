// The drawing's undo history: what each change did to the point list and to the fields
// that make up the drawing, kept as the difference from the state before, so a step costs
// what it changed and not a copy of the list. Its bytes are the form kept in a file across
// a hand-over (docs/undo.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/shared_block.h"

namespace ds {

// One array's change, made from a state whose live entries run 0..from_m into one whose
// run 0..to_m: the entries before `prefix` stay, the last `suffix` live entries move with
// the end of the list, `mid` replaces what lies between, and `dead` the entries from
// `dead_first` on past to_m that differ (the working room behind the list).
template <class T>
struct ArrayPatch {
  std::int32_t from_m = 0, to_m = 0, prefix = 0, suffix = 0, dead_first = 0;
  std::vector<T> mid, dead;
  std::size_t Bytes() const { return sizeof(*this) + (mid.size() + dead.size()) * sizeof(T); }
};

// The patch that turns `from` (live to from_m) into `to` (live to to_m); both of one size.
template <class T>
ArrayPatch<T> MakePatch(std::span<const T> from, int from_m, std::span<const T> to, int to_m);
// Applies the patch to an array in the patch's `from` state (of the same size).
template <class T>
void ApplyPatch(const ArrayPatch<T>& p, std::vector<T>& a);

// The fields besides the arrays that a command changes with the drawing: M, M0, the
// limits and the zoom copy, the frame and plot size, the grid, the remembered
// range, the construction points and the current layer, as bytes.
std::string EncodeDrawingFields(const SharedBlock& b);
void DecodeDrawingFields(std::string_view bytes, SharedBlock& b);

struct HistoryStep {
  std::string what;    // the change's name, as the panel shows it after "UNDO "
  std::string fields;  // EncodeDrawingFields of the state the step leads to
  ArrayPatch<Single> x, y;
  ArrayPatch<Integer> sx, sy;
  bool screen = true;  // false: the screen arrays were cut when it was made, and stay out
  std::size_t Bytes() const;
};

class DrawingHistory {
 public:
  // At least kMinSteps steps are kept whatever they cost; beyond them the oldest go while
  // the history holds more than kByteBudget bytes or more than kMaxSteps steps.
  static constexpr std::size_t kMinSteps = 100;
  static constexpr std::size_t kMaxSteps = 1000;
  static constexpr std::size_t kByteBudget = std::size_t{16} << 20;

  // Forgets every step; the block as it is becomes the state noted.
  void Reset(const SharedBlock& b);
  bool started() const { return started_; }
  // Compares the block with the state noted last. A change of the drawing (its fields, or
  // X and Y up to the larger M) becomes an undo step named `what`, and the redo steps go;
  // a change of the screen arrays or of the working room alone is taken in silently.
  // Returns true when a step was made. An array of another size than noted: with the
  // screen arrays alone cut, they are left out; with the point list resized (a new
  // MAXPTS), the history starts over.
  bool Note(const SharedBlock& b, std::string_view what);
  // The block as it is becomes the state noted, without a step (a redraw after an undo).
  void Absorb(const SharedBlock& b);
  // The last step undone on the block, which must be in the state noted (Note first);
  // returns its name, or nothing when there is none. Redo likewise.
  std::optional<std::string> Undo(SharedBlock& b);
  std::optional<std::string> Redo(SharedBlock& b);
  std::size_t undo_steps() const { return undo_.size(); }
  std::size_t redo_steps() const { return redo_.size(); }
  // The steps' bytes (undo and redo); the state noted adds BaselineBytes().
  std::size_t StepBytes() const { return step_bytes_; }
  std::size_t BaselineBytes() const;

  // The file form; `program` is kept with it (the program handed to).
  std::vector<std::uint8_t> Serialize(std::string_view program) const;
  // Throws std::runtime_error on bytes this did not write.
  static DrawingHistory Deserialize(std::span<const std::uint8_t> bytes, std::string& program);

 private:
  HistoryStep StepTo(const SharedBlock& b, bool with_screen, std::string_view what) const;
  void Take(const SharedBlock& b, bool with_screen);
  std::optional<std::string> Step(SharedBlock& b, std::deque<HistoryStep>& from,
                                  std::deque<HistoryStep>& to);
  void Trim();

  bool started_ = false;
  std::string fields_;
  std::vector<Single> x_, y_;
  std::vector<Integer> sx_, sy_;
  int m_ = 0;  // the live end of the state noted
  std::deque<HistoryStep> undo_, redo_;
  std::size_t step_bytes_ = 0;
};

}  // namespace ds

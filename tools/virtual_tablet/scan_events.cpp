/*
 * Parses the text of an events file into a list of lines and replays that list step by step into a
 * ScanView. ParseEvents hands each non-blank line's verb to ParseLine, which fills either an input
 * event or a wait. EventScript::Play then feeds events to the view and queues the records it
 * returns, stopping at a wait whose count is not yet reached. It keeps its place between calls, so
 * it has to be called again until done() holds.
 */
#include "scan_events.h"

#include <map>
#include <sstream>

namespace vtablet {

namespace {

const std::map<std::string, ScanKey>& KeyNames() {
  static const std::map<std::string, ScanKey> names = {
      {"left", ScanKey::kLeft},          {"right", ScanKey::kRight},  {"up", ScanKey::kUp},
      {"down", ScanKey::kDown},          {"home", ScanKey::kHome},    {"level", ScanKey::kLevel},
      {"unlevel", ScanKey::kClearLevel}, {"escape", ScanKey::kEscape}};
  return names;
}

EventLine ParseLine(std::istringstream& words, const std::string& verb) {
  EventLine l;
  std::string word;
  if (verb == "move") {
    l.event.kind = ScanInput::kPointAt;
    if (!(words >> l.event.at.x >> l.event.at.y)) throw std::invalid_argument("move X Y");
  } else if (verb == "down" || verb == "up") {
    l.event.kind = verb == "down" ? ScanInput::kPress : ScanInput::kRelease;
    if (!(words >> l.event.button) ||
        (l.event.button != 1 && l.event.button != 2 && l.event.button != 4))
      throw std::invalid_argument(verb + " 1, 2 or 4");
  } else if (verb == "wheel") {
    l.event.kind = ScanInput::kWheel;
    if (!(words >> l.event.steps)) throw std::invalid_argument("wheel N");
  } else if (verb == "key") {
    l.event.kind = ScanInput::kKey;
    const auto& names = KeyNames();
    if (!(words >> word) || names.count(word) == 0) throw std::invalid_argument("key NAME");
    l.event.key = names.at(word);
  } else if (verb == "wait") {
    if (!(words >> word)) throw std::invalid_argument("wait N or wait init");
    if (word == "init") {
      l.kind = EventLine::Kind::kWaitInit;
    } else {
      l.kind = EventLine::Kind::kWaitRecords;
      std::size_t used = 0;
      l.count = std::stol(word, &used);
      // The whole word must be the number: for "3x", stol reads 3 but uses one of two characters,
      // so the line is refused. Zero and negative counts are refused too.
      if (used != word.size() || l.count < 1) throw std::invalid_argument("wait N");
    }
  } else {
    throw std::invalid_argument("no such event");
  }
  if (words >> word) throw std::invalid_argument("more than the event");
  return l;
}

}  // namespace

std::vector<EventLine> ParseEvents(const std::string& text) {
  std::vector<EventLine> lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words = LineWords(line);
    std::string verb;
    // A line without words is skipped but still counted, so the number in an error matches the
    // file.
    if (!(words >> verb)) continue;
    try {
      lines.push_back(ParseLine(words, verb));
    } catch (const std::logic_error& e) {
      throw std::runtime_error("events line " + std::to_string(number) + ": " + e.what());
    }
  }
  return lines;
}

void EventScript::Play(ScanView& view, Tablet& tablet) {
  while (next_ < lines_.size()) {
    const EventLine& l = lines_[next_];
    if (l.kind == EventLine::Kind::kEvent) {
      if (const auto record = view.Handle(l.event)) tablet.Queue(*record);
      ++next_;
      continue;
    }
    const long now = l.kind == EventLine::Kind::kWaitInit ? tablet.inits() : tablet.records();
    if (!waiting_) {
      waiting_ = true;
      // The target is fixed once, when the wait is first reached, and counts from there: with 10
      // records read, "wait 3" ends at 13. Without waiting_, each later call would move the target
      // further away.
      until_ = now + (l.kind == EventLine::Kind::kWaitInit ? 1 : l.count);
    }
    if (now < until_) return;
    waiting_ = false;
    ++next_;
  }
}

}  // namespace vtablet

/*
 * Turns what the controller sends back into something the bridge can act on and show. Job::Reply
 * passes each line to ReadReply, chooses its next step by the kind, and hands the number of an
 * error or alarm to the matching word table for the message. Connect uses the same reader to spot
 * the welcome. No state passes from one line to the next.
 */
#include "grbl_stream.h"

#include <charconv>
#include <map>

namespace gcode {
namespace {

// The number must fill the whole text: "20" gives 20, while "", "20x" or a value too big for int
// gives -1.
int Code(std::string_view digits) {
  int v = -1;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size() ? v : -1;
}

// -1 from Code is in neither table, so an unreadable number also ends in the fallback words.
std::string Lookup(const std::map<int, const char*>& table, int code) {
  const auto it = table.find(code);
  return it != table.end() ? it->second : "a code this bridge does not know";
}

}  // namespace

Reply ReadReply(std::string_view line) {
  Reply r;
  if (line == "ok") {
    r.kind = ReplyKind::kOk;
  } else if (line.starts_with("error:")) {
    r.kind = ReplyKind::kError;
    // Both prefixes are six characters long, so "error:20" leaves "20".
    r.code = Code(line.substr(6));
  } else if (line.starts_with("ALARM:")) {
    r.kind = ReplyKind::kAlarm;
    r.code = Code(line.substr(6));
  } else if (line.starts_with("Grbl ")) {
    r.kind = ReplyKind::kWelcome;
  } else if (line.starts_with("<") && line.ends_with(">")) {
    r.kind = ReplyKind::kStatus;
    // GRBL 1.1 separates fields with '|', 0.9 with ','.
    const std::string_view body = line.substr(1, line.size() - 2);
    // "<Hold:0|...>" gives "Hold:0", the substate kept because Job compares against it; with no
    // separator the whole body is the state.
    r.state = std::string(body.substr(0, body.find_first_of("|,")));
  } else if (line.starts_with("[")) {
    r.kind = ReplyKind::kMessage;
  }
  // A line that matched nothing is still kOther, which Job ignores.
  return r;
}

std::string ErrorWords(int code) {
  // Gaps in the numbering, such as 6, get Lookup's fallback.
  static const std::map<int, const char*> kWords = {
      {1, "a G-code word has no letter"},
      {2, "a number is missing or badly written"},
      {3, "an unknown $ command"},
      {4, "a negative value where a positive one is needed"},
      {5, "homing is not enabled in the settings"},
      {8, "a $ command that needs the machine idle"},
      {9, "G-code is locked out while the machine is in alarm or jogging"},
      {10, "soft limits need homing enabled"},
      {11, "the line is too long for the controller"},
      {13, "the safety door is open"},
      {15, "a jog beyond the machine's travel"},
      {20, "an unsupported G-code command"},
      {21, "two commands of one modal group in a line"},
      {22, "no feed rate set"},
      {23, "a command needs a whole number"},
      {24, "two commands in a line want the axis words"},
      {25, "a word is repeated in the line"},
      {26, "a command needs axis words and has none"},
      {27, "a line number out of range"},
      {28, "a command lacks its P or L value"},
      {33, "a motion to an impossible target"},
      {36, "words left over that no command uses"},
  };
  return Lookup(kWords, code);
}

std::string AlarmWords(int code) {
  // Alarms are numbered apart from errors: 2 here is a soft limit, there a bad number.
  static const std::map<int, const char*> kWords = {
      {1, "a hard limit switch was hit; the position is likely lost, home the machine again"},
      {2, "a move beyond the machine's travel (soft limit); the position is kept"},
      {3, "reset while moving; the position may be lost, home the machine again"},
      {4, "probe failed: not in the expected state before probing"},
      {5, "probe failed: no contact within the travel"},
      {6, "homing failed: reset during homing"},
      {7, "homing failed: the safety door was opened"},
      {8, "homing failed: the limit switch did not clear on pull-off"},
      {9, "homing failed: no limit switch within the search distance"},
  };
  return Lookup(kWords, code);
}

}  // namespace gcode

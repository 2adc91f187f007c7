/*
 * Writes the cube-open request as marks, each announcing the texts that follow it. The connection
 * text comes first, then at most one of three logon alternatives, then the optional slots, and
 * closing the stream ends it. The writer remembers the first error while the calls go on.
 */
#include "OpenRequest.h"

namespace {

// Marks of the request, named by the logon slots whose texts follow them.
enum : uint16_t {
  kMarkConnection = 10,
  kMarkSlots5And6 = 21,
  kMarkSlot1Before = 22,
  kMarkSlot9 = 23,
  kMarkSlot7 = 30,
  kMarkSlots2And3 = 31,
  kMarkSlot4 = 32,
  kMarkSlot1 = 34,
  kMarkSlot1After = 75
};

// Writes items in order, keeping the first failure.
class RequestWriter {
 public:
  explicit RequestWriter(KSTSTREAM stream) : m_stream(stream) {}
  RequestWriter &Mark(uint16_t mark) { return Keep(kstWriteMark(m_stream, mark)); }
  RequestWriter &Text(const char *text) { return Keep(kstWriteString(m_stream, text)); }
  RequestWriter &Secret(const char *text) { return Keep(kstWriteSafeString(m_stream, text)); }
  int16_t Close() { return Keep(kstCloseStream(m_stream)).m_result; }

 private:
  // The call has already run when its result arrives here, so later items are still written and
  // the stream is closed even after a failure.
  RequestWriter &Keep(int16_t rc) {
    if (m_result == KST_OK) m_result = rc;
    return *this;
  }
  KSTSTREAM m_stream;
  int16_t m_result = KST_OK;
};

}  // namespace

int16_t WriteOpenRequest(KSTSTREAM stream, const char *connectString,
                         const char *const *logon) {
  auto slot = [logon](int i) -> const char * {
    return logon && logon[i] ? logon[i] : "";
  };
  auto given = [&slot](int i) { return *slot(i) != '\0'; };

  RequestWriter out(stream);
  out.Mark(kMarkConnection).Text(connectString ? connectString : "");
  // Slot 9 wins over slot 0, and slot 0 over slot 5. With 0 and 5 both given, slots 5 and 6 are
  // not written.
  if (given(9))
    out.Mark(kMarkSlot9).Text(slot(9));
  else if (given(0))
    out.Mark(kMarkSlot1Before).Text(slot(1)).Mark(kMarkSlot1After);
  else if (given(5))
    out.Mark(kMarkSlots5And6).Text(slot(5)).Secret(slot(6));
  if (given(7)) out.Mark(kMarkSlot7).Text(slot(7));
  if (given(2) && given(3)) out.Mark(kMarkSlots2And3).Text(slot(2)).Secret(slot(3));
  if (given(4)) out.Mark(kMarkSlot4).Text(slot(4));
  if (given(1)) out.Mark(kMarkSlot1).Text(slot(1));
  return out.Close();
}

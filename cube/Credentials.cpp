/*
 * Keeps the logon texts in a fixed array behind one range check, so a slot number outside it is
 * ignored on writing and reads as empty.
 */
#include "Credentials.h"

namespace {

bool IsSlot(int slot) { return slot >= 0 && slot < Credentials::kSlotCount; }

}  // namespace

void Credentials::SetSlot(int slot, const char *text) {
  if (!IsSlot(slot)) return;
  if (text)
    m_slots[slot] = text;
  else
    m_slots[slot].Empty();
}

const CString &Credentials::GetSlot(int slot) const {
  // Static because a reference to it is returned.
  static const CString empty;
  return IsSlot(slot) ? m_slots[slot] : empty;
}

void Credentials::GetTexts(const char *texts[kSlotCount]) const {
  for (int i = 0; i < kSlotCount; ++i) texts[i] = m_slots[i];
}

const Credentials &GetDefaultCredentials() {
  static const Credentials defaults;
  return defaults;
}

// The caller's logon record: eleven text slots that the cube open sends to
// the data server. A conversion without a record of its own uses the
// process-wide default record, whose slots are all empty.
#pragma once

#include "CString.h"
#include "OpenRequest.h"
#include "wintypes.h"

// The slots, named by their use in the cube-open request.
enum CredentialSlot : int {
  CRED_NAMED_LOGON = 0,     // non-empty: the request names the user (slot 1)
  CRED_USER_NAME = 1,
  CRED_LOGON_USER = 2,      // with CRED_LOGON_PASSWORD
  CRED_LOGON_PASSWORD = 3,  // secret
  CRED_ROLE = 4,
  CRED_DATABASE_USER = 5,   // with CRED_DATABASE_PASSWORD
  CRED_DATABASE_PASSWORD = 6,  // secret
  CRED_SERVER_USER = 7,
  CRED_UNUSED_8 = 8,
  CRED_TICKET = 9,          // takes precedence over the named and database logons
  CRED_UNUSED_10 = 10
};

class VQ_HOST_VISIBLE Credentials {
public:
  static constexpr int kSlotCount = kLogonSlotCount;

  Credentials() = default;
  Credentials(const Credentials &) = default;
  Credentials &operator=(const Credentials &) = default;

  // Out-of-range slots are ignored; a null text empties the slot.
  void SetSlot(int slot, const char *text);
  // The text of a slot; empty for an out-of-range slot.
  const CString &GetSlot(int slot) const;

  // The slots as the texts the open request is written from; valid while
  // the record is unchanged.
  void GetTexts(const char *texts[kSlotCount]) const;

private:
  CString m_slots[kSlotCount];
};

// The process-wide default record (all slots empty); nothing writes into it.
const Credentials &GetDefaultCredentials();

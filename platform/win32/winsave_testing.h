// Test hook of the whole-file save (winsave.h); not for the libraries.
#pragma once

namespace vqwin {

// From now on the writes of a save fail with `error` once `afterBytes`
// bytes are written (a negative count: never), as a full disk does.
void SetSaveWriteFailure(long long afterBytes, int error);

}  // namespace vqwin

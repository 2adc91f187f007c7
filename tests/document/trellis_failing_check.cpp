// An authentication library whose entry points are all there but whose
// configuration check fails.
#include <cstdint>

// Exports C entry points with unmangled, visible names, so that a program can find them by name at
// run time, and answers each with a fixed code: 5 from the configuration check, 4 from the
// services.
#define VQ_ENTRY extern "C" __attribute__((visibility("default")))

VQ_ENTRY int32_t TS_CheckConfiguration(uint32_t) { return 5; }
// Initialising succeeds and hands out handle 1, so the configuration check is the step that fails.
VQ_ENTRY int32_t TS_Init(uint32_t, uint32_t, uint32_t *handle, uint32_t) {
  *handle = 1;
  return 0;
}
VQ_ENTRY int32_t TS_Terminate(uint32_t) { return 0; }

#define VQ_SERVICE(name) \
  VQ_ENTRY int32_t name(uint32_t, const void *, void *) { return 4; }
VQ_SERVICE(TS_AuthenticateUser)
VQ_SERVICE(TS_AuthenticateOSUser)
VQ_SERVICE(TS_GetTicketCubePassword)
VQ_SERVICE(TS_GetTicketDatabaseSignon)
VQ_SERVICE(TS_ValidateTicket)
VQ_SERVICE(TSA_FindUserInfo2)
VQ_SERVICE(TSA_FindUserClassInfo)
VQ_SERVICE(TS_GetDefaultNamespace)
VQ_SERVICE(TSA_FindUserUserClassCount)
VQ_SERVICE(TSA_FindUserUserClassList)
VQ_SERVICE(TS_CreateFromImage)
VQ_SERVICE(TS_DetermineAccess)
VQ_SERVICE(TS_FreeHandle)
VQ_SERVICE(TS_GetRuntimeConfigSize)
VQ_SERVICE(TS_GetRuntimeConfig)
VQ_SERVICE(TSA_SetTicketCookiesOnLogout)
VQ_SERVICE(TS_ValidateTicket2)
VQ_SERVICE(TS_FreeResult)
VQ_SERVICE(TS_SetTicketDatabaseSignon)

// Error reporting and the consistency checks. The checks only format their
// message (the last one is kept for inspection) and let the caller go on.
#include <cstdio>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_core.h"

namespace {

// Stays null until SetErrorCallBack installs a function; passing null there turns the notification
// off again, because xReportError tests the pointer before calling.
VzErrorCallback gErrorCallback = nullptr;

constexpr size_t kAlertBytes = 1028;
char gLastDiagnostic[kAlertBytes];
unsigned gDiagnosticCount = 0;

const char *OrEmpty(const char *text) { return text ? text : ""; }

template <size_t N>
void FormatCheck(const char *format, const char *text) {
    // N bounds the whole message with its fixed words and NUL, and longer text is cut: with N =
    // 512, "assert(%s) failed!\n" spends 17 characters itself, so 494 of the text remain.
    char message[N];
    std::snprintf(message, sizeof message, format, OrEmpty(text));
    vzcore::RecordDiagnostic(message);
}

const char *ErrorMessageTitle(INT16 type) {
    switch (type) {
        case 539: return "Negative numbers - bad";
        case 540: return "<<LOOK>> not found";
        case 541: return "Must end with colon";
        case 543: return "<<DATA>> not found";
        case 545: return "Unknown graph type";
        case 546: return "Empty data range";
        default: return "UNKNOWN ERRORMESSAGE TYPE";
    }
}

}  // namespace

namespace vzcore {

const char *LastDiagnostic() { return gLastDiagnostic; }
unsigned DiagnosticCount() { return gDiagnosticCount; }

void ResetDiagnostics() {
    gLastDiagnostic[0] = '\0';
    gDiagnosticCount = 0;
}

void RecordDiagnostic(const char *message) {
    // Passing the message through "%s" keeps percent signs in it from being read as format codes.
    // Each record replaces the text before it, while the count goes on rising.
    std::snprintf(gLastDiagnostic, sizeof gLastDiagnostic, "%s", message);
    ++gDiagnosticCount;
}

}  // namespace vzcore

extern "C" {

INT16 xReportError(void *record, INT16 errorId, INT16 errorClass, void *object,
                   const char *module, INT32 line) {
    if (record) {
        // Graph and DrawEnvironment both begin with nErrorID, nErrorClass.
        auto *fields = static_cast<BYTE *>(record);
        std::memcpy(fields, &errorId, sizeof errorId);
        std::memcpy(fields + sizeof errorId, &errorClass, sizeof errorClass);
    }
    // The callback runs after the two fields are stored, so it can read them from the record; it
    // is also called when record is null.
    if (gErrorCallback) gErrorCallback(record, errorId, errorClass, object, module, line);
    return 0;
}

INT16 SetErrorCallBack(VzErrorCallback callback) {
    gErrorCallback = callback;
    return 0;
}

void _assert(INT16 condition, const char *text, const char *, INT32) {
    if (!condition) FormatCheck<512>("assert(%s) failed!\n", text);
}

void *_FailNIL(void *ptr, const char *text, const char *, INT32) {
    if (!ptr) FormatCheck<512>("FailNIL(%s)\n", text);
    // The pointer comes back unchanged, so a caller can test it inside a condition and must handle
    // null itself, since nothing here stops execution.
    return ptr;
}

void _FailOSErr(INT16 code, const char *text, const char *, INT32) {
    if (code) FormatCheck<256>("FailOSErr(%s)\n", text);
}

void GeneralAlert(INT16, const char *title, const char *text, const char *where) {
    char message[kAlertBytes];
    std::snprintf(message, sizeof message, "%s\n%s\n%s\n", OrEmpty(title), OrEmpty(text),
                  OrEmpty(where));
    vzcore::RecordDiagnostic(message);
}

void _ErrorMessage(const char *module, INT32 line, INT16 type, const char *text) {
    char where[300];
    std::snprintf(where, sizeof where, "file=\"%s\"\nline=%d", OrEmpty(module),
                  static_cast<int>(line));
    // The three parts end up on successive lines: type 545 gives "Unknown graph type", then the
    // caller's text, then the file and line.
    GeneralAlert(0, ErrorMessageTitle(type), text, where);
}

}  // extern "C"

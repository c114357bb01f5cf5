// A communication library whose calls a test can hold: one printer of any
// name with one status channel and a device id; no status replies.
#include <cstring>
#include "Gate.h"

namespace {

const char kDeviceId[] = "MFG:VX;MDL:QZ-GATE;";

// Handed out as raw bytes, so the field order and the size of 8 (4 + 2 + 2) are what the caller
// parses.
struct ChannelRecord {
    DWORD channelId;
    WORD mode;
    WORD unused;
};
const ChannelRecord kChannel = {4, 0x0004, 0};

}  // namespace

extern "C" {

int WINAPI VQInitialize() {
    gate::Pass("VQInitialize");
    return 0;
}

int WINAPI VQRelease() {
    gate::Pass("VQRelease");
    return 0;
}

int WINAPI VQGetDeviceID(int, const char* name, char* buffer, int* size) {
    gate::Pass("VQGetDeviceID");
    if (!name || !size) return -2;
    // The length leaves out the terminator: 19 for this id. A buffer of exactly 19 is accepted but
    // gets no terminating zero; one of 20 or more does.
    const int length = static_cast<int>(sizeof(kDeviceId) - 1);
    if (!buffer || *size < length) {
        *size = length;
        return -4;
    }
    memcpy(buffer, kDeviceId, length);
    if (*size > length) buffer[length] = 0;
    return 0;
}

int WINAPI VQGetAvailableChannel(int, const char* name, BYTE* buffer, int* size) {
    gate::Pass("VQGetAvailableChannel");
    if (!name || !size) return -2;
    // A null or short buffer gets the needed size and -4, so the caller can retry with room for
    // the record.
    if (!buffer || *size < static_cast<int>(sizeof(kChannel))) {
        *size = sizeof(kChannel);
        return -4;
    }
    memcpy(buffer, &kChannel, sizeof(kChannel));
    return 1;
}

int WINAPI VQOpenChannel(int, const char*, DWORD) {
    gate::Pass("VQOpenChannel");
    // Each open answers the same 1, whatever the name or channel.
    return 1;
}

int WINAPI VQCloseChannel(int) {
    gate::Pass("VQCloseChannel");
    return 0;
}

int WINAPI VQSetOption(int, int, const void*, int) { return 0; }
int WINAPI VQGetOption(int, int, void*, int*) { return 0; }
int WINAPI VQReceiveCancel(int) { return 0; }

int WINAPI VQGetStatus(int, BYTE*, int* size) {
    gate::Pass("VQGetStatus");
    // Succeeds with an empty reply; the buffer is not written.
    if (size) *size = 0;
    return 0;
}

int WINAPI VQReceive(int, BYTE*, int* size, DWORD) {
    if (size) *size = 0;
    // Fails at once, without waiting out the time given.
    return -10;
}

int WINAPI VQSend(int, const BYTE*, int length) { return length; }

}  // extern "C"

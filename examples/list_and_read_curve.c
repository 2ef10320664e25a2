/* Lists the USB instruments that VISA finds, then reads a TDS2012 curve with VISA calls only: basic I/O
   (viWrite, viRead) for the preamble and the curve's IEEE 488.2 block, the volts worked out from the
   preamble. Build against the simulated VISA (libvisa.so or VISA32.dll) or any VISA library.

   Prints one line per instrument, then "points <n> first <volts> min <volts> max <volts>". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vicalls.h"

static int failed(ViSession rm, ViStatus status, const char* what) {
    char text[256];
    viStatusDesc(rm, status, text);
    fprintf(stderr, "%s: %s\n", what, text);
    return 1;
}

/* Sends a command, END on its newline. */
static ViStatus send(ViSession vi, const char* command) {
    ViUInt32 written = 0;
    return viWrite(vi, (const ViByte*)command, (ViUInt32)strlen(command), &written);
}

/* Reads one whole reply, however many reads it takes, into buf; its length in *length. */
static ViStatus receive(ViSession vi, ViByte* buf, ViUInt32 size, ViUInt32* length) {
    ViStatus status = VI_SUCCESS_MAX_CNT;
    *length = 0;
    while (status == VI_SUCCESS_MAX_CNT && *length < size) {
        ViUInt32 got = 0;
        status = viRead(vi, buf + *length, size - *length, &got);
        *length += got;
    }
    return status;
}

int main(void) {
    ViSession rm = 0, scope = 0;
    ViFindList list = 0;
    ViUInt32 count = 0, length = 0, i;
    ViChar name[256], tds[256] = "";
    static ViByte reply[8192];
    ViStatus status = viOpenDefaultRM(&rm);
    if (status < 0) return failed(rm, status, "viOpenDefaultRM");

    status = viFindRsrc(rm, "USB?*INSTR", &list, &count, name);
    if (status < 0) return failed(rm, status, "viFindRsrc");
    for (i = 0; i < count; ++i) {
        if (i > 0 && viFindNext(list, name) < 0) break;
        printf("%s\n", name);
        if (tds[0] == '\0' && strstr(name, "::0x0699::0x0368::") != NULL) strcpy(tds, name);
    }
    viClose(list);
    if (tds[0] == '\0') return failed(rm, VI_ERROR_RSRC_NFOUND, "no TDS2012");

    status = viOpen(rm, tds, VI_NO_LOCK, 0, &scope);
    if (status < 0) return failed(rm, status, "viOpen");
    viSetAttribute(scope, VI_ATTR_TMO_VALUE, 5000);
    status = send(scope, "HEADER OFF;DATA:SOURCE CH1;DATA:ENCDG RIBINARY;DATA:WIDTH 1;DATA:START 1;DATA:STOP 2500\n");
    if (status < 0) return failed(rm, status, "setup");

    {
        double ymult = 0, yzero = 0, yoff = 0;
        long points = 0, digits, n, block;
        double low = 1e9, high = -1e9, first = 0;
        char text[64];
        status = send(scope, "WFMPRE:YMULT?;YZERO?;YOFF?;NR_PT?\n");
        if (status >= 0) status = receive(scope, reply, sizeof reply - 1, &length);
        if (status < 0) return failed(rm, status, "preamble");
        reply[length] = '\0';
        if (sscanf((const char*)reply, "%lf;%lf;%lf;%ld", &ymult, &yzero, &yoff, &points) != 4) {
            fprintf(stderr, "preamble: %s\n", (const char*)reply);
            return 1;
        }

        status = send(scope, "CURVE?\n");
        if (status >= 0) status = receive(scope, reply, sizeof reply, &length);
        if (status < 0) return failed(rm, status, "curve");
        if (length < 2 || reply[0] != '#' || reply[1] < '1' || reply[1] > '9') {
            fprintf(stderr, "curve: no block\n");
            return 1;
        }
        digits = reply[1] - '0';
        memcpy(text, reply + 2, (size_t)digits);
        text[digits] = '\0';
        block = atol(text);
        if (block != points || (ViUInt32)(2 + digits + block) > length) {
            fprintf(stderr, "curve: %ld bytes for %ld points\n", block, points);
            return 1;
        }
        for (n = 0; n < block; ++n) {
            double volts = ((signed char)reply[2 + digits + n] - yoff) * ymult + yzero;
            if (n == 0) first = volts;
            if (volts < low) low = volts;
            if (volts > high) high = volts;
        }
        printf("points %ld first %.6f min %.6f max %.6f\n", block, first, low, high);
    }
    viClose(scope);
    viClose(rm);
    return 0;
}

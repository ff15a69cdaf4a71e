/* A stand-in for a printer-driver library with the same exports, for the
 * program's tests. Each load reads its answers from the file named by
 * $FAKE_QEL_CONFIG and every load, unload and call is appended to the file
 * named by $FAKE_QEL_LOG, rows in hex ("-" for a null row), so the record
 * outlives the library.
 *
 * Config lines "Function=a b c" give the answers of one task function in
 * turn, repeating from the start; every function answers 1 by default.
 * "PauseMs=n" makes each "not yet" of QelCanWriteNext take n ms, as a
 * library waiting on its printer does.
 * A build with OMIT_<function> defined lacks that export. */
#include "driver/QelInterface.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_ANSWERS 64

struct Answers {
    const char* name;
    int values[MAX_ANSWERS];
    int count;
    int next;
};

static struct Answers g_answers[] = {
    {"QelStartTask", {1}, 1, 0},
    {"QelCanWriteNext", {1}, 1, 0},
    {"QelWriteOne", {1}, 1, 0},
    {"QelTaskFlush", {1}, 1, 0},
};
enum { START, CAN_WRITE, WRITE, FLUSH, FUNCTIONS };

static int g_width;
static int g_pauseMs;
static int g_mode;
static int g_bidirection;
static int g_offset;

__attribute__((format(printf, 1, 2))) static void Log(const char* format, ...)
{
    const char* path = getenv("FAKE_QEL_LOG");
    FILE* log = path ? fopen(path, "a") : NULL;
    va_list args;
    if (log == NULL)
        return;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fclose(log);
}

static int Answer(int function)
{
    struct Answers* a = &g_answers[function];
    int value = a->values[a->next];
    a->next = (a->next + 1) % a->count;
    return value;
}

static void ReadConfig(void)
{
    const char* path = getenv("FAKE_QEL_CONFIG");
    FILE* config = path ? fopen(path, "r") : NULL;
    char line[1024];
    if (config == NULL)
        return;
    while (fgets(line, sizeof line, config)) {
        char* equals = strchr(line, '=');
        int f;
        if (equals == NULL)
            continue;
        *equals = '\0';
        if (strcmp(line, "PauseMs") == 0)
            g_pauseMs = atoi(equals + 1);
        for (f = 0; f < FUNCTIONS; ++f) {
            if (strcmp(line, g_answers[f].name) == 0) {
                char* p = equals + 1;
                char* end;
                int n = 0;
                for (long v = strtol(p, &end, 10); end != p && n < MAX_ANSWERS; v = strtol(p, &end, 10)) {
                    g_answers[f].values[n++] = (int)v;
                    p = end;
                }
                if (n > 0)
                    g_answers[f].count = n;
            }
        }
    }
    fclose(config);
}

__attribute__((constructor)) static void Loaded(void)
{
    ReadConfig();
    Log("load\n");
}

__attribute__((destructor)) static void Unloaded(void)
{
    Log("unload\n");
}

int QelGetModeCapacity(void) { return 7; }
void QelGetModeSpec(int mode, char* name)
{
    if (mode >= 0 && mode < 7)
        strcpy(name, "Fake Mode");
}
void QelGetModeOther(int mode, int* dpi, char* name)
{
    if (mode >= 0 && mode < 7) {
        *dpi = 200;
        strcpy(name, "1   PASS");
    }
}
int QelGetMode(void) { return g_mode; }
int QelSetMode(int mode) { return g_mode = mode; }
void QelSetMedia(int media) { (void)media; }
void QelSetXComp(int media, int mode, int value) { (void)media, (void)mode, (void)value; }
void QelGetRes(double* x, double* y)
{
    *x = 180.0;
    *y = 185.24;
}
int QelDriverSetOption(int flags) { return flags; }
#ifndef OMIT_QelDriverSet
void QelDriverSet(void) { Log("QelDriverSet\n"); }
#endif
int QelGetBidirection(void) { return g_bidirection; }
int QelSetBidirection(int on) { return g_bidirection = on; }
int QelGetOffset(void) { return g_offset; }
int QelSetOffset(int offset) { return g_offset = offset; }
int QelGetPrinterWidth(void) { return 1800; }
int QelGetPaperWidth(int* width)
{
    *width = 1800;
    return 1;
}

#ifndef OMIT_QelStartTask
int QelStartTask(int width, int height)
{
    int answer = Answer(START);
    g_width = width;
    Log("QelStartTask %d %d -> %d\n", width, height, answer);
    return answer;
}
#endif

#ifndef OMIT_QelCanWriteNext
int QelCanWriteNext(void)
{
    int answer = Answer(CAN_WRITE);
    if (answer == 0 && g_pauseMs > 0) {
        struct timespec pause = {g_pauseMs / 1000, (long)(g_pauseMs % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    Log("QelCanWriteNext -> %d\n", answer);
    return answer;
}
#endif

#ifndef OMIT_QelWriteOne
/* Reads the whole row the program hands over, padding included: (width + 31)
 * / 32 * 4 bytes. */
int QelWriteOne(unsigned char** rows)
{
    const int bytes = (g_width + 31) / 32 * 4;
    int answer = Answer(WRITE);
    char* text = malloc((size_t)4 * (2 * (size_t)bytes + 2) + 32);
    char* p = text;
    int c, i;
    if (text == NULL)
        return -1;
    for (c = 0; c < 4; ++c) {
        *p++ = ' ';
        if (rows[c] == NULL)
            *p++ = '-';
        for (i = 0; rows[c] != NULL && i < bytes; ++i)
            p += sprintf(p, "%02x", rows[c][i]);
    }
    *p = '\0';
    Log("QelWriteOne%s -> %d\n", text, answer);
    free(text);
    return answer;
}
#endif

#ifndef OMIT_QelTaskFlush
int QelTaskFlush(void)
{
    int answer = Answer(FLUSH);
    Log("QelTaskFlush -> %d\n", answer);
    return answer;
}
#endif

#ifndef OMIT_QelCancelTask
int QelCancelTask(void)
{
    Log("QelCancelTask\n");
    return 1;
}
#endif

int QelCommand(int op, int bank, unsigned char* buffer)
{
    (void)bank, (void)buffer;
    return op >= 0 && op <= 2 ? 0 : -1;
}

/* The exported interface of the printer-driver libraries R920A and QXR580.
 * Plain C, bound by name at run time; int is 32 bits. Pointers passed in
 * belong to the caller and are used only during the call. QelGetModeOther
 * exists in the twelve-head library R920A only. */
#ifndef CORVALE_QEL_INTERFACE_H
#define CORVALE_QEL_INTERFACE_H

#if defined(__GNUC__)
#define QEL_EXPORT __attribute__((visibility("default")))
#else
#define QEL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Print modes 0 to 6; PrintMODE is the current one. */
QEL_EXPORT int QelGetModeCapacity(void);
/* name: 13 bytes; untouched for a mode outside 0 to 6. */
QEL_EXPORT void QelGetModeSpec(int mode, char* name);
/* name: 9 bytes; untouched, like *dpi, for a mode outside 0 to 6. */
QEL_EXPORT void QelGetModeOther(int mode, int* dpi, char* name);
QEL_EXPORT int QelGetMode(void);
/* Not checked and not saved: a mode outside 0 to 6 fails the next task start. */
QEL_EXPORT int QelSetMode(int mode);
/* Media 0 to 14, saved at once. */
QEL_EXPORT void QelSetMedia(int media);
/* Feed compensation of (mode, media), saved at once. */
QEL_EXPORT void QelSetXComp(int media, int mode, int value);
QEL_EXPORT void QelGetRes(double* x, double* y);
QEL_EXPORT int QelDriverSetOption(int flags);
QEL_EXPORT void QelDriverSet(void);
QEL_EXPORT int QelGetBidirection(void);
QEL_EXPORT int QelSetBidirection(int on);
QEL_EXPORT int QelGetOffset(void);
QEL_EXPORT int QelSetOffset(int offset);
QEL_EXPORT int QelGetPrinterWidth(void);
QEL_EXPORT int QelGetPaperWidth(int* width);

/* The print task. Every failure has been shown to the user once and has
 * ended the task when these return their failure value. */
/* 1 started, 0 failed. */
QEL_EXPORT int QelStartTask(int width, int height);
/* 1 write the next row now, 0 call again, -1 the job is over and ended. */
QEL_EXPORT int QelCanWriteNext(void);
/* rows: cyan, magenta, yellow, black, each (width + 7) / 8 bytes or null for
 * blank; a null array is one blank row. 1 accepted, -1 failed. */
QEL_EXPORT int QelWriteOne(unsigned char** rows);
/* After the last row: 1 complete and ended, 0 call again, -1 failed. */
QEL_EXPORT int QelTaskFlush(void);
/* Ends any open job; 1. */
QEL_EXPORT int QelCancelTask(void);

/* Head banks: op 0 write, 1 read bank `bank`, 2 read the temperatures.
 * 0 done, -1 unknown op, -2 failed. */
QEL_EXPORT int QelCommand(int op, int bank, unsigned char* buffer);

#ifdef __cplusplus
}
#endif

#endif

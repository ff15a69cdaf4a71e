// The message ids of a driver library. Error codes 1 to 19 are thrown as int
// and shown with the library's own message of that id; the others are
// messages the head-control dialog shows.
#pragma once

namespace corvale::drivererror {

constexpr int kChangeWarning = 1;   // the Yes/No question before printer parameters change
constexpr int kNoPort = 2;          // no data path opens, or the USB ring cannot be prepared
constexpr int kCommPortFailed = 3;  // the serial command port does not open
constexpr int kColorChannel = 4;    // never raised
constexpr int kCommTimeout = 5;     // no reply within the limit
constexpr int kCommData = 6;        // a reply fails its checks, or a command does not go out
constexpr int kStartDevice = 7;     // the transfer plug-in refuses to start
constexpr int kUnderflow = 8;       // the plug-in refuses to continue, or progress runs ahead
constexpr int kSystem = 9;          // any other failure
constexpr int kUnknownMachine = 10; // an identification reply this build does not accept
constexpr int kUserCancel = 11;     // never raised
constexpr int kUnsupportedMode = 12;
constexpr int kErrorParameter = 13; // a setting or head geometry the job cannot use
constexpr int kNotStarted = 14;
constexpr int kOffsetWidth = 15;    // the printer answers the announcement with four zeros
constexpr int kCancelTask = 16;     // the printer ended the job early, or a block write failed
constexpr int kFinishTask = 17;     // never raised
// Twelve-head build: the status query failed during a job; four-head build: never raised.
constexpr int kStatusQueryFailed = 18;
// Twelve-head build: USB 1.1 or an unreadable bus speed; four-head build: the
// status query failed during a job.
constexpr int kUsbSpeedOrStatus = 19;

constexpr int kInvalidFile = 228;
constexpr int kDownloadFailed = 235;
constexpr int kUploadFailed = 236;
constexpr int kLoadFailed = 237;
constexpr int kInvalidVoltageCurve = 238; // Save Curve without four valid curves that fit a file

// The dialogs' data exchange: a text that is not a number, or one outside
// its range (the texts carry %1 and %2 for the limits).
constexpr int kParseInt = 61712;
constexpr int kParseReal = 61713;
constexpr int kParseIntRange = 61714;
constexpr int kParseRealRange = 61715;

} // namespace corvale::drivererror

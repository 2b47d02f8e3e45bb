#pragma once

#include <QtGlobal>

// Identity and behaviour of one simulated drive. The defaults describe a
// 400 V, 10 A drive (20 A peak) with a brushless motor and resolver feedback.
struct SimConfig
{
    int firmwareVersion = 2020;      // parameter 73
    int motorType = 0;               // drive word bits 4-7: 0 brushless, 1 asynchronous
    int feedbackType = 0;            // drive word bits 8-11: 0 resolver, 1 encoder, 2 Hiperface, ...
    int polePairs = 3;               // above 6 the drive word uses the extended format
    int abilities = 0x0002;          // parameter 96 (bit 1: speeds above 6000 RPM)
    int maxCurrent = 20;             // parameter 86, A
    int nominalCurrent = 10;         // parameter 87, A
    int lineVoltage = 400;           // parameter 90, V
    int serialNumber = 24001;        // parameter 95 (a line numbers its axes from here)
    int hardwareVersion = 210;       // parameter 92 and the hardware word of program block 127
    int monitorVersion = 0x0520;     // parameter 72: version of the program loader
    int fpgaVersion = 12;            // parameter 74
    int heatsinkTemperature = 35;    // parameter 66, °C
    qint64 restartSilenceUs = 1000000; // "CH": the drive answers nothing for this long
    int programMemoryBytes = 0x40000; // program memory behind the block read (128-byte blocks)
    bool blockReplyEndsWithEtx = false; // block replies end with ETX instead of their check character

    // Motor and feedback set-up (SimSetupTools).
    int encoderType = -1;            // 14 with Hiperface or EnDat; -1: SRM 1024 (39) or EnDat 0xE800
    int electricOffset = 0x2AAA;     // electric angle at feedback position 0, 65536 a period
    bool endatChecksumFault = false; // 159 does not match the EnDat data block
    bool calibrationFault = false;   // the calibration sequence fails
};

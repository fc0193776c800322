// Screen and log output, file output, zeroed allocation and file closing.
#include "shell/shell.h"

#include <cstdlib>
#include <cstring>

char indent[8] = "";
int echoToScreen = 1;
int logToFile = 0;
FILE *logFile = nullptr;
int replaceLogFile = 1;
char logFileName[FILENAME_LENGTH] = "log.out";
char manFileName[FILENAME_LENGTH] = "";

void LogPrintV(const char *format, va_list args)
{
    // While output is redirected, neither the screen nor the log receives anything.
    if (chainParams.redirect)
        return;
    // The screen and the log each format from their own copy of the arguments.
    if (echoToScreen) {
        va_list screenArgs;
        va_copy(screenArgs, args);
        vfprintf(stdout, format, screenArgs);
        va_end(screenArgs);
        fflush(stdout);
    }
    if (logToFile) {
        if (logFile != nullptr) {
            va_list logArgs;
            va_copy(logArgs, args);
            vfprintf(logFile, format, logArgs);
            va_end(logArgs);
            fflush(logFile);
        } else {
            // Plain printf is used because logToFile is still 1 here, so LogPrint would come back
            // into this same branch.
            printf("%s   Could not print log output to file\n", indent);
            // Switching logging off makes the message appear once instead of with the next line as
            // well.
            logToFile = 0;
        }
    }
}

void LogPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    LogPrintV(format, args);
    va_end(args);
}

int FilePrint(FILE *fp, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(fp, format, args);
    va_end(args);
    return fflush(fp);
}

void *AllocZeroed(size_t size)
{
    // calloc may return null for a size of 0, which a caller could not tell from running out of
    // memory.
    if (size == 0)
        size = 1;
    return calloc(1, size);
}

int CloseFile(FILE **fp)
{
    // Stays -1 when there was no open file to close.
    int result = -1;
    if (*fp != nullptr)
        result = fclose(*fp);
    *fp = nullptr;
    return result;
}

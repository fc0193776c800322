// Running model commands in process on divisions whose data types a test
// sets itself, and reading what they print.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cldrun.h"
#include "model/model.h"
#include "shell/shell.h"

// The model settings and links at their defaults, a matrix taken as read and
// the current partition made of divisions of the given data types.
inline void SetDivisions(const std::vector<int> &dataTypes)
{
    static bool filled = false;
    if (!filled) {
        FillParameterTable();
        filled = true;
    }
    echoToScreen = 1;
    logToFile = 0;
    indent[0] = '\0';
    SetDefaultModelParams();
    InitializeLinks();
    isMatrixDefined = 1;
    numCurrentDivisions = (int)dataTypes.size();
    for (size_t i = 0; i < dataTypes.size(); i++) {
        modelParams[i].dataType = dataTypes[i];
        modelParams[i].numModelStates = NumModelStates((int)i);
    }
}

// Dispatches one command line as a typed line would be; the printed text.
inline std::string RunLine(const std::string &line, int *status = nullptr)
{
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    expectedKinds = TokenBit(TK_COMMAND);
    inComment = 0;
    commentDepth = 0;
    inForeignBlock = 0;
    testing::internal::CaptureStdout();
    int result = ProcessCommand(buffer.data());
    std::string out = testing::internal::GetCapturedStdout();
    if (status != nullptr)
        *status = result;
    return out;
}

// Running cld and interrupting it with Ctrl-C (SIGINT) from a test.
#pragma once

#include <string>
#include <vector>

#include "common/cldrun.h"

// Starts cld with the arguments in dir, its standard input a pipe that
// first receives input. Once the file watchFile (in dir) holds at least
// minLines lines, SIGINT is sent, answer is written to the pipe and the pipe
// is closed (an empty answer: the input ends right away). Gives up after
// timeoutSeconds (status 124, the program killed). Standard output and error
// are collected as RunCld does.
CldResult RunCldInterrupted(const std::vector<std::string> &args, const std::string &dir, const std::string &input,
                            const std::string &watchFile, int minLines, const std::string &answer,
                            int timeoutSeconds = 120);

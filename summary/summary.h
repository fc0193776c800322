// Sample summaries: sump, sumt, plot, comparetree, and the tree and translate
// commands that read the trees blocks of sample files.
#pragma once

#include <cstddef>
#include <cstdio>

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Summary-file tokens
// ---------------------------------------------------------------------------
// One token reader applied to three states, one per user. Each reads the next
// token at its cursor into its buffer (NUL-terminated), moves the cursor past
// it and stores its kind (the dispatcher's numbering; never TK_COMMAND,
// TK_PARAMETER or TK_RETURN). An empty token of kind TK_NONE means the line is
// exhausted or the cursor stands on a character of no class; the cursor then
// does not move. The caller sets the cursor to the start of a line and loops
// until the token is empty. Unlike the dispatcher's tokenizer, a "-" never
// continues a word and there is no file-name or quoted-string token.
extern char sumpToken[CMD_STRING_LENGTH];
extern const char *sumpTokenCursor;
extern char plotToken[CMD_STRING_LENGTH];
extern const char *plotTokenCursor;
extern char treeFileToken[CMD_STRING_LENGTH];
extern const char *treeFileTokenCursor;
void GetSumpToken(int *tokenKind);
void GetPlotToken(int *tokenKind);
void GetTreeFileToken(int *tokenKind);

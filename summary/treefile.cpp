// Reading tree sample files: the scan that finds the last trees block and
// checks the file's structure, the hand-over of that block to the
// dispatcher, and the tree and translate statements met there.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "summary/summary.h"

// The tree being built lives in sumtNodes. curSumtNode is the node the next element, length or
// step down refers to, and sumtRoot the topmost node so far.
SumtNode *sumtRoot = nullptr, *curSumtNode = nullptr, *lastSumtNode = nullptr;
// numSumtNodesUsed is also the position of the next free record. isSumtTreeRooted starts at 1 for
// a tree and drops to 0 when a third element turns up at the base.
int isFirstSumtNode = 1, numSumtNodesUsed = 0, numSumtTreeTaxa = 0, isBrlenNext = 0, isSumtTreeRooted = 1;
int treesHaveBrlens = 0;
// isTranslationNameNext tells which half of a translate pair comes next: 0 for the key used in the
// trees, 1 for the taxon name.
int isTranslationNameNext = 0, numTranslations = 0;
int numTreesRead = 0, numTreesSampled = 0, numTreesInLastBlock = 0, curSumtRun = 0, numProgressStars = 0;
// When set, DoTreeSteps writes a row of branch lengths instead of adding the tree to the list.
int isRereadingBrlens = 0;
char curTreeFileName[FILENAME_LENGTH] = "";

namespace {

char sumtTreeName[NAME_LIST_ENTRY];   // the name of the tree statement being read
// Set by CheckSameTaxaAsFirstTree together with firstTreeTaxa; later trees are compared with both.
int firstTreeRooted = 1;              // the rooting of the first sampled tree of the file

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Skips a quoted name whose opening quote is before p (an inner quote
// doubled); the position after the closing quote, or the end of the text.
const char *SkipQuotedName(const char *p)
{
    while (*p != '\0') {
        if (*p == '\'') {
            // A doubled quote stands for one quote inside the name, so both characters are passed
            // and the search goes on.
            if (p[1] != '\'')
                return p + 1;
            p++;
        }
        p++;
    }
    return p;
}

// Reads a quoted name at the dispatcher's cursor (just after the opening
// quote) into name and moves the cursor past the closing quote; 0, or 1
// after a message.
int ReadQuotedName(char *name)
{
    int n = 0;
    const char *p = tokenCursor;
    for (;;) {
        // A quoted name must close on its own line. The cursor is left where it was on failure.
        if (*p == '\0' || *p == '\n' || *p == '\r') {
            LogPrint("%s   A name in quotes is not closed\n", indent);
            return 1;
        }
        // A lone quote ends the name; of a doubled one the second is stored, so it''s' is read as
        // it's.
        if (*p == '\'') {
            if (p[1] != '\'')
                break;
            p++;
        }
        // Tested before the store, so name needs room for MAX_NAME_LENGTH characters and the
        // terminator.
        if (n >= MAX_NAME_LENGTH) {
            LogPrint("%s   A name in quotes is longer than %d characters\n", indent, MAX_NAME_LENGTH);
            return 1;
        }
        name[n++] = *p++;
    }
    name[n] = '\0';
    tokenCursor = (char *)p + 1;
    return 0;
}

// The text of a name token: the token itself, or the quoted name that
// follows a quote token. 0, or 1 after a message.
int NameOfToken(const char *tkn, char *name)
{
    // Quote and backslash share the kind TK_BACKSLASH, so the text of the token has to tell them
    // apart.
    if (tkn[0] == '\'' && tkn[1] == '\0')
        return ReadQuotedName(name);
    if (tkn[0] == '\\') {
        LogPrint("%s   Unexpected \"\\\" in a name\n", indent);
        return 1;
    }
    if (CopyBounded(name, NAME_LIST_ENTRY, tkn)) {
        LogPrint("%s   The name %.20s... is longer than %d characters\n", indent, tkn, MAX_NAME_LENGTH);
        return 1;
    }
    return 0;
}

// The command that a word names as FindCommand matches it (unique prefix,
// an exact match winning), without selecting it; nullptr when none or
// several match.
const CommandEntry *CommandOfWord(const char *word)
{
    size_t len = strlen(word);
    int matches = 0;
    const CommandEntry *found = nullptr;
    for (int i = 0; i < NUMCOMMANDS; i++) {
        const char *name = commands[i].name;
        // A word longer than the command's name cannot be a prefix of it.
        if (len > strlen(name) || CompareNoCase(word, name) == 0)
            continue;
        matches++;
        found = &commands[i];
        // A full match wins at once, even if other commands begin with the same letters. The word
        // "Tr" fits both Tree and Translate and gives nullptr, while "tree" gives Tree.
        if (len == strlen(name))
            return found;
    }
    return matches == 1 ? found : nullptr;
}

// Checks that every statement that begins on this line of a trees block is
// a tree or a translate statement. atCommand and the comment depth carry
// the dispatcher's state across lines. 0, or 1 after a message.
int CheckTreesBlockLine(const char *line, bool *atCommand, int *depth)
{
    for (const char *p = line; *p != '\0';) {
        // Comments nest and may run over lines, so the depth is carried in and out. Nothing inside
        // one changes atCommand.
        if (*depth > 0) {
            if (*p == '[')
                (*depth)++;
            else if (*p == ']')
                (*depth)--;
            p++;
            continue;
        }
        if (*p == '[') {
            *depth = 1;
            p++;
        } else if (*p == '\'') {
            *atCommand = false;
            p = SkipQuotedName(p + 1);
        } else if (*p == ';') {
            *atCommand = true;
            p++;
        } else if (ClassifyWhitespace(*p) != 0) {
            p++;
        } else if (*atCommand && IsWordChar(*p)) {
            // The word as the dispatcher cuts it: a "-" continues a name.
            char word[CMD_STRING_LENGTH];
            size_t n = 0;
            bool isNumber = (*p >= '0' && *p <= '9') || *p == '.';
            // A "-" ends a word made of digits and points but continues any other, so "12-3" is
            // cut after 12. A word that fills the buffer is cut there, and the rest is passed over
            // because atCommand is then false.
            while ((IsWordChar(*p) || *p == '-') && n < sizeof(word) - 1) {
                if (*p == '-' && isNumber)
                    break;
                if (!((*p >= '0' && *p <= '9') || *p == '.'))
                    isNumber = false;
                word[n++] = *p++;
            }
            word[n] = '\0';
            *atCommand = false;
            const CommandEntry *cmd = CommandOfWord(word);
            // A word that names no command, or several, is let through and left to the dispatcher.
            // A known command other than these two is refused before the dispatcher can run it.
            if (cmd != nullptr && strcmp(cmd->name, "Tree") != 0 && strcmp(cmd->name, "Translate") != 0) {
                LogPrint("%s   Found the command \"%s\" in the trees block of file %s; only tree and translate\n",
                         indent, word, curTreeFileName);
                LogPrint("%s   statements are read from a tree file\n", indent);
                return 1;
            }
        } else {
            *atCommand = false;
            p++;
        }
    }
    return 0;
}

// The tip of a taxon: attaches a new record to the current node. 0, or 1
// after a message.
int AttachTip(int taxon, const char *label)
{
    // One record is held back for the root that DoTreeSteps puts on top of a rooted tree. With 4
    // taxa there are 8 records: at most 7 are used here, just what 4 tips and 3 inner nodes need.
    if (numSumtNodesUsed + 1 >= 2 * numTaxa) {
        LogPrint("%s   Too many nodes on sumt tree\n", indent);
        return 1;
    }
    SumtNode *c = curSumtNode;
    SumtNode *q = &sumtNodes[numSumtNodesUsed];
    // Elements fill the left child, then the right. A third one is possible only while nothing
    // lies above the current node; it then goes above it and makes the tree unrooted.
    if (c->left == nullptr) {
        c->left = q;
        q->anc = c;
    } else if (c->right == nullptr) {
        c->right = q;
        q->anc = c;
    } else if (c->anc != nullptr) {
        LogPrint("%s   Tree is not bifurcating\n", indent);
        return 1;
    } else {
        // In (A,B,C) A and B become children of the base and C its ancestor and the new root. The
        // mark says that C was reached upwards, so stepping back from it goes to its left child.
        c->anc = q;
        q->left = c;
        q->marked = 1;
        sumtRoot = q;
        isSumtTreeRooted = 0;
    }
    numSumtNodesUsed++;
    q->index = taxon;
    strcpy(q->label, label);
    numSumtTreeTaxa++;
    // Records the taxon for the duplicate test and for the comparison with the first sampled tree.
    tempSet[taxon] = 1;
    // The tip becomes current so that a length after it lands on its branch and the next "," or
    // ")" steps back from it.
    curSumtNode = lastSumtNode = q;
    return 0;
}

// The taxon of a name through the translation table, if one is defined, or
// the taxon list; its label in label. -1 after a message.
int TaxonOfName(const char *name, char *label)
{
    int position;
    // The two translation lists run in parallel: the key's position in transTo picks the taxon
    // name in transFrom, which must itself be in the taxon list. The label is that taxon name, not
    // the key, since later steps look labels up in taxaNames.
    if (isTranslationDefined == 1) {
        int key;
        if (FindNameInList(name, transTo, &key)) {
            LogPrint("%s   Could not find taxon %s in list of translation taxa\n", indent, name);
            return -1;
        }
        if (GetNameFromList(transFrom, label, key)) {
            LogPrint("%s   Error getting taxon names \n", indent);
            return -1;
        }
        if (FindNameInList(label, taxaNames, &position)) {
            LogPrint("%s   Could not find taxon %s in list of taxa\n", indent, name);
            return -1;
        }
        return position - 1;
    }
    if (FindNameInList(name, taxaNames, &position)) {
        LogPrint("%s   Could not find taxon %s in list of taxa\n", indent, name);
        return -1;
    }
    if (GetNameFromList(taxaNames, label, position)) {
        LogPrint("%s   Error getting taxon names \n", indent);
        return -1;
    }
    return position - 1;
}

// The kinds that may follow a tip or a ")".
int KindsAfterElement(bool allowColon)
{
    // A second length after the same element is kept out by passing false once one has been read.
    int kinds = TokenBit(TK_COMMA) | TokenBit(TK_RPAREN);
    if (allowColon)
        kinds |= TokenBit(TK_COLON);
    return kinds;
}

// An element starts with a name, a number, a group or the quote of a quoted name.
constexpr int ELEMENT_KINDS = (1 << TK_NAME) | (1 << TK_NUMBER) | (1 << TK_LPAREN) | (1 << TK_BACKSLASH);

// Steps of the tree statement; each returns 0, or 1 after its message.
int TreeTaxonToken(const char *tkn, int kind)
{
    char name[NAME_LIST_ENTRY];
    char label[NAME_LIST_ENTRY];
    int taxon;
    if (numSumtNodesUsed + 1 >= 2 * numTaxa) {
        LogPrint("%s   Too many nodes on sumt tree\n", indent);
        return 1;
    }
    if (NameOfToken(tkn, name))
        return 1;
    // With a translation table even a number is a key. Without one, a number is tried as a taxon
    // name first and as a taxon number second.
    if (kind != TK_NUMBER || isTranslationDefined == 1) {
        taxon = TaxonOfName(name, label);
        if (taxon < 0)
            return 1;
        if (tempSet[taxon] == 1) {
            LogPrint("%s   Taxon name %s already used in tree\n", indent, name);
            return 1;
        }
    } else {
        int position;
        // A taxon actually named 3 wins over the third taxon: if it stands seventh in the list,
        // taxon becomes 6.
        if (FindNameInList(name, taxaNames, &position) == 0) {
            taxon = position - 1;
            if (tempSet[taxon] == 1) {
                LogPrint("%s   Taxon %d has already been used in tree\n", indent, taxon + 1);
                return 1;
            }
        } else {
            // A taxon number from 1; a number beyond an int is out of range too.
            errno = 0;
            long long n = strtoll(name, nullptr, 10);
            // The range test comes before the cast, so a huge value cannot wrap into a valid
            // taxon. The text 3 gives taxon 2.
            if (errno == ERANGE || n < 1 || n > numTaxa) {
                LogPrint("%s   Taxon number is out of range\n", indent);
                return 1;
            }
            taxon = (int)n - 1;
            if (tempSet[taxon] == 1) {
                LogPrint("%s   Taxon name %d has already been used in tree\n", indent, (int)n);
                return 1;
            }
        }
        // The label is taken from the list because TaxonOfLabel later finds the taxon by it, and a
        // number as written might not be there.
        if (GetNameFromList(taxaNames, label, taxon + 1)) {
            LogPrint("%s   Error getting partition names \n", indent);
            return 1;
        }
    }
    if (AttachTip(taxon, label))
        return 1;
    // A length may follow a numbered tip even when the first tree had none.
    expectedKinds = KindsAfterElement(kind == TK_NUMBER || treesHaveBrlens == 1);
    return 0;
}

int TreeOpenParen()
{
    // The first parenthesis opens the base of the tree in record 0.
    if (isFirstSumtNode == 1) {
        sumtRoot = curSumtNode = lastSumtNode = &sumtNodes[0];
        numSumtNodesUsed = 1;
        isFirstSumtNode = 0;
    } else {
        if (numSumtNodesUsed + 1 >= 2 * numTaxa) {
            LogPrint("%s   Too many nodes on sumt tree\n", indent);
            return 1;
        }
        SumtNode *c = curSumtNode;
        SumtNode *q = &sumtNodes[numSumtNodesUsed];
        // A group is attached by the same rule as a tip. In (A,B,(C,D)) the group goes above the
        // base with the base as its left child, C becomes its right child, and D, finding both
        // taken, goes above the group and ends as the root.
        if (c->left == nullptr) {
            c->left = q;
            q->anc = c;
        } else if (c->right == nullptr) {
            c->right = q;
            q->anc = c;
        } else if (c->anc != nullptr) {
            LogPrint("\n   ERROR: Tree is not bifurcating\n");
            return 1;
        } else {
            c->anc = q;
            q->left = c;
            q->marked = 1;
            sumtRoot = q;
            isSumtTreeRooted = 0;
        }
        numSumtNodesUsed++;
        curSumtNode = lastSumtNode = q;
    }
    expectedKinds = ELEMENT_KINDS;
    return 0;
}

int TreeStepDown()
{
    SumtNode *c = curSumtNode;
    // A marked node was attached above its predecessor, so the way back leads to its left child;
    // other nodes return to their ancestor. For (A,B,C) the final ")" steps from C to the base.
    SumtNode *next = c->marked == 1 ? c->left : c->anc;
    // In a tree still rooted this stops a step beyond the base, as from a surplus ")".
    if (next == nullptr) {
        LogPrint("%s   Cannot go down\n", indent);
        return 1;
    }
    curSumtNode = lastSumtNode = next;
    return 0;
}

// Every inner node of the finished tree has two children; the root of the
// unrooted form is a tip. A group of one element would leave a taxon out
// of the partitions above it.
bool IsBifurcating(const SumtNode *p)
{
    // A childless node must carry a taxon's label.
    if (p->left == nullptr && p->right == nullptr)
        return p->label[0] != '\0';
    if (p->left == nullptr || p->right == nullptr)
        return false;
    return IsBifurcating(p->left) && IsBifurcating(p->right);
}

// The taxa of the tree just read, which must be those of the file's first
// sampled tree, with the same rooting. 0, or 1 after a message.
int CheckSameTaxaAsFirstTree()
{
    // The first sampled tree sets the standard: its taxa are packed 32 to a word, so taxon 35 is
    // bit 3 of word 1, and its rooting is kept beside them.
    if (numTreesSampled == 1) {
        memset(firstTreeTaxa, 0, (size_t)numWordsPerPart * sizeof(int));
        for (int i = 0; i < numTaxa; i++)
            if (tempSet[i] == 1)
                firstTreeTaxa[i / 32] = (int)((unsigned)firstTreeTaxa[i / 32] | (1u << (i % 32)));
        firstTreeRooted = isSumtTreeRooted;
        return 0;
    }
    // comparetree holds the trees of its second file against the first
    // sampled tree of its first file.
    char first[FILENAME_LENGTH + 40] = "the first sampled tree";
    if (inComparetree == 1 && curCompFile == 1)
        snprintf(first, sizeof(first), "the first sampled tree of file %s", comparetreeParams.fileName1);
    for (int i = 0; i < numTaxa; i++) {
        int inFirst = (int)(((unsigned)firstTreeTaxa[i / 32] >> (i % 32)) & 1u);
        if (inFirst != (tempSet[i] == 1 ? 1 : 0)) {
            LogPrint("%s   Tree %s in file %s does not hold the same taxa as %s\n", indent, sumtTreeName,
                     curTreeFileName, first);
            return 1;
        }
    }
    if (firstTreeRooted != isSumtTreeRooted) {
        LogPrint("%s   Tree %s in file %s is %s, but %s is %s\n", indent, sumtTreeName, curTreeFileName,
                 isSumtTreeRooted == 1 ? "rooted" : "unrooted", first, firstTreeRooted == 1 ? "rooted" : "unrooted");
        return 1;
    }
    return 0;
}

int DoTreeSteps();

}  // namespace

int ReadTreeFileLine(FILE *fp, char *line, int lineSize)
{
    // The program reads its files from one thread: the stream is not
    // locked for every character.
    int n = 0;
    int c;
    while ((c = getc_unlocked(fp)) != EOF) {
        if (c == '\n' || c == '\r') {
            // The line end is stored if there is room. Characters that do not fit are read and
            // dropped, so an overlong line still counts as one line.
            if (n < lineSize - 1)
                line[n++] = (char)c;
            // CR LF is one line end. After a lone CR the next character belongs to the following
            // line and is pushed back.
            if (c == '\r') {
                int d = getc_unlocked(fp);
                if (d == '\n') {
                    if (n < lineSize - 1)
                        line[n++] = '\n';
                } else if (d != EOF) {
                    ungetc(d, fp);
                }
            }
            break;
        }
        if (n < lineSize - 1)
            line[n++] = (char)c;
    }
    line[n] = '\0';
    // A last line without a line end is still returned. Zero comes when nothing was left to read.
    return (n > 0 || c != EOF) ? 1 : 0;
}

int ScanTreeFile(FILE *fp, char *line, int lineSize, int reduced, TreeFileScan *scan)
{
    // Results are reset first. The -1 lines tell that no begin or end was seen.
    scan->numBlocks = 0;
    scan->beginLine = -1;
    scan->endLine = -1;
    scan->numTrees = 0;
    scan->hasBrlens = 0;
    scan->blockOpen = 0;
    scan->commentOpen = 0;
    scan->faultFound = 0;

    // beginFlag is set between "Begin" and "Trees" and stays set through blocks of other kinds, so
    // their words, an "End" included, are passed over.
    int comment = 0, beginFlag = 0, inBlock = 0, blockTrees = 0;
    rewind(fp);
    for (int lineNum = 0; ReadTreeFileLine(fp, line, lineSize); lineNum++) {
        treeFileTokenCursor = line;
        for (;;) {
            int kind;
            GetTreeFileToken(&kind);
            // An empty token means the end of the line or a character the reader does not accept;
            // either way the rest of the line is left.
            if (treeFileToken[0] == '\0')
                break;
            if (kind == TK_LBRACKET) {
                comment = 1;
                continue;
            }
            if (kind == TK_RBRACKET)
                comment = 0;
            if (comment == 1)
                continue;
            if (kind == TK_BACKSLASH && treeFileToken[0] == '\'') {
                // A quoted name is one name, whatever it holds.
                treeFileTokenCursor = SkipQuotedName(treeFileTokenCursor);
                continue;
            }
            if (beginFlag == 1) {
                if (CompareNoCase(treeFileToken, "Trees") == 1) {
                    inBlock = 1;
                    blockTrees = 0;
                    // Each later trees block overwrites these values, so the last one counts.
                    scan->beginLine = lineNum;
                    beginFlag = 0;
                }
                continue;
            }
            if (CompareNoCase(treeFileToken, "Begin") == 1) {
                beginFlag = 1;
            } else if (CompareNoCase(treeFileToken, "End") == 1) {
                // The block's tree count is published when its "End" is found. In the SCAN_BRLENS
                // mode a stray "End" is ignored, and the trees are not counted at all.
                if (inBlock == 1) {
                    scan->numBlocks++;
                    inBlock = 0;
                    scan->endLine = lineNum;
                    scan->numTrees = blockTrees;
                } else if (reduced != SCAN_BRLENS) {
                    LogPrint("%s   Found inappropriate \"End\" statement in file\n", indent);
                    scan->faultFound = 1;
                }
            } else if (reduced != SCAN_BRLENS && CompareNoCase(treeFileToken, "Tree") == 1) {
                if (inBlock == 1) {
                    blockTrees++;
                    if (reduced == SCAN_COMPARETREE) {
                        // Every tree line decides: a ":" before the first ",".
                        const char *colon = strchr(line, ':'), *comma = strchr(line, ',');
                        scan->hasBrlens = colon != nullptr && (comma == nullptr || colon < comma) ? 1 : 0;
                    } else if (blockTrees == 1) {
                        scan->hasBrlens = strchr(line, ':') != nullptr ? 1 : 0;
                    }
                } else {
                    LogPrint("%s   Found a \"Tree\" statement that is not in a tree block\n", indent);
                    scan->faultFound = 1;
                }
            }
        }
    }
    // If a block is still open at the end of the file, beginLine belongs to it while endLine is
    // still that of an earlier block or -1, so the two must not be used as a pair.
    scan->blockOpen = inBlock;
    scan->commentOpen = comment;
    return 0;
}

int HandOverTreesBlock(FILE *fp, char *line, int lineSize, const TreeFileScan *scan, int run)
{
    rewind(fp);
    int lineNum = 0;
    for (; lineNum <= scan->beginLine; lineNum++)
        if (!ReadTreeFileLine(fp, line, lineSize))
            break;

    // The dispatcher's own comment state belongs to the command line that
    // called the reader; the block is read with a state of its own.
    const int savedInComment = inComment, savedCommentDepth = commentDepth;
    inComment = 0;
    commentDepth = 0;
    fileNameMode = 0;
    // The dispatcher starts at the beginning of a statement, and inTreesBlock lets the tree and
    // translate handlers work. They refuse to run without it.
    expectedKinds = TokenBit(TK_COMMAND);
    inTreesBlock = 1;
    // A translation table holds for one block, so the lists and the pair count start empty.
    isTranslationDefined = 0;
    isTranslationNameNext = 0;
    numTranslations = 0;
    const size_t listSize = (size_t)numTaxa * NAME_LIST_ENTRY + 1;
    ClearNameList(transFrom, listSize);
    ClearNameList(transTo, listSize);

    int result = 0;
    bool atCommand = true;
    int depth = 0;
    for (; lineNum < scan->endLine; lineNum++) {
        if (!ReadTreeFileLine(fp, line, lineSize))
            break;
        curSumtRun = run;
        // A statement or comment may run over several lines, so the state for the check is taken
        // from the dispatcher again for each line. It is between statements exactly when a command
        // alone is expected.
        atCommand = expectedKinds == TokenBit(TK_COMMAND);
        depth = inComment == 1 ? (commentDepth > 0 ? commentDepth : 1) : 0;
        // The order matters: the line is checked first, and ProcessCommand runs its statements
        // only if both checks pass.
        if (CheckTreesBlockLine(line, &atCommand, &depth) || CheckCommandCharacters(line) == 1 ||
            ProcessCommand(line) != 0) {
            result = 1;
            break;
        }
    }
    // After the last line the dispatcher must be back between statements and outside a comment;
    // otherwise the final statement lacks its end.
    if (result == 0 && (expectedKinds != TokenBit(TK_COMMAND) || inComment == 1)) {
        LogPrint("%s   The last statement of the trees block in file %s is not complete\n", indent,
                 curTreeFileName);
        result = 1;
    }
    // Reached on success and failure alike, so the caller's command line goes on with its own
    // comment state and no tree is accepted outside a block.
    inTreesBlock = 0;
    inComment = savedInComment;
    commentDepth = savedCommentDepth;
    expectedKinds = TokenBit(TK_COMMAND);
    return result;
}

int DoTranslateParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before a translate command can be used\n", indent);
        return 1;
    }
    if (inTreesBlock == 0) {
        LogPrint("%s   You must be in a trees block to read a translate command\n", indent);
        return 1;
    }
    // The flag is set when a translate statement ends, so this catches a second statement in the
    // block and not the later pairs of the first.
    if (isTranslationDefined == 1) {
        LogPrint("%s   A translation has already been defined for this tree block\n", indent);
        return 1;
    }
    const int nameKinds = TokenBit(TK_NAME) | TokenBit(TK_NUMBER) | TokenBit(TK_BACKSLASH);
    if (expectedKinds & nameKinds) {
        // numTranslations counts finished pairs, and there can be no more of them than taxa.
        if (numTranslations == numTaxa) {
            LogPrint("%s   Too many entries in translation table\n", indent);
            return 1;
        }
        char name[NAME_LIST_ENTRY];
        if (NameOfToken(tkn, name))
            return 1;
        // The first name of a pair goes to transTo, the second to transFrom. A name may not occur
        // twice in the same list.
        char *list = isTranslationNameNext == 0 ? transTo : transFrom;
        int position, count = 0;
        if (FindNameInList(name, list, &position) == 0) {
            LogPrint("%s   Already found name (%s) in list\n", indent, name);
            return 1;
        }
        // The new entry must stand at the same place in its list as its partner does in the other;
        // TaxonOfName relies on equal positions.
        if (AppendNameToList(name, list, &count) || count != numTranslations + 1) {
            LogPrint("%s   Problem adding taxon %s to list\n", indent, name);
            return 1;
        }
        if (isTranslationNameNext == 0) {
            isTranslationNameNext = 1;
            expectedKinds = nameKinds;
        } else {
            isTranslationNameNext = 0;
            expectedKinds = TokenBit(TK_COMMA) | TokenBit(TK_SEMICOLON);
        }
    } else if (expectedKinds == TokenBit(TK_COMMA)) {
        // A comma closes a pair. The last pair has none and is counted by DoTranslate: three pairs
        // give two here and the third there.
        numTranslations++;
        expectedKinds = nameKinds;
    }
    return 0;
}

int DoTranslate()
{
    if (inTreesBlock == 0) {
        LogPrint("%s   You must be in a trees block to read a translate command\n", indent);
        return 1;
    }
    // Runs at the end of the statement. From now on names in trees go through the table.
    numTranslations++;
    isTranslationDefined = 1;
    return 0;
}

int DoTreeParm(const char *parmName, const char *tkn)
{
    (void)parmName;
    if (isMatrixDefined == 0) {
        LogPrint("%s   A matrix must be specified before a tree can be read in\n", indent);
        return 1;
    }
    // Trees are read only while a summary command hands over a block and
    // holds the records they are built in.
    if (inTreesBlock == 0 || sumtNodes == nullptr) {
        LogPrint("%s   You must be in a trees block to read a tree\n", indent);
        return 1;
    }

    int rc = 0;
    // The branches treat expectedKinds as the single kind of the token at hand and replace it with
    // the set of kinds allowed next.
    if (expectedKinds == TokenBit(TK_PARAMETER)) {
        // The tree's name.
        if (NameOfToken(tkn, sumtTreeName))
            rc = 1;
        expectedKinds = TokenBit(TK_EQUALS);
    } else if (expectedKinds == TokenBit(TK_EQUALS)) {
        // The "=" starts a new tree: every record is reset, as the previous tree may have relinked
        // any of them.
        for (int i = 0; i < 2 * numTaxa; i++) {
            SumtNode *p = &sumtNodes[i];
            p->left = p->right = p->anc = nullptr;
            // RootSumtTree finds free records by this position.
            p->memoryIndex = i;
            p->index = 0;
            p->marked = 0;
            p->length = 0.0;
            p->label[0] = '\0';
        }
        curSumtNode = lastSumtNode = &sumtNodes[0];
        sumtRoot = nullptr;
        isFirstSumtNode = 1;
        numSumtNodesUsed = 0;
        numSumtTreeTaxa = 0;
        isBrlenNext = 0;
        isSumtTreeRooted = 1;
        // No taxon has been used in the new tree yet.
        for (int i = 0; i < numTaxa; i++)
            tempSet[i] = 0;
        expectedKinds = TokenBit(TK_LPAREN);
    } else if (expectedKinds == TokenBit(TK_LPAREN)) {
        rc = TreeOpenParen();
    } else if (expectedKinds == TokenBit(TK_NAME) || expectedKinds == TokenBit(TK_BACKSLASH)) {
        rc = TreeTaxonToken(tkn, TK_NAME);
    } else if (expectedKinds == TokenBit(TK_NUMBER)) {
        // A number is a length after a ":" and a taxon otherwise; isBrlenNext decides.
        if (isBrlenNext == 1) {
            // The branch of an element attached above its predecessor is the one down to its left
            // child. In (A,B,C:0.3) the root is C, and 0.3 is stored in the base node.
            SumtNode *p = curSumtNode->marked == 1 ? curSumtNode->left : curSumtNode;
            double length;
            if (p == nullptr) {
                LogPrint("%s   Cannot assign branch length to left node\n", indent);
                rc = 1;
            } else if (ReadDouble(tkn, &length)) {
                rc = 1;
            } else {
                p->length = length;
                isBrlenNext = 0;
                expectedKinds = KindsAfterElement(false);
            }
        } else {
            rc = TreeTaxonToken(tkn, TK_NUMBER);
        }
    } else if (expectedKinds == TokenBit(TK_COLON)) {
        isBrlenNext = 1;
        expectedKinds = TokenBit(TK_NUMBER);
    } else if (expectedKinds == TokenBit(TK_COMMA)) {
        rc = TreeStepDown();
        expectedKinds = ELEMENT_KINDS;
    } else if (expectedKinds == TokenBit(TK_RPAREN)) {
        rc = TreeStepDown();
        // A ";" is allowed after any ")". Groups still open in a rooted tree are noticed in
        // DoTreeSteps, where the current node must be the topmost one.
        expectedKinds = KindsAfterElement(treesHaveBrlens == 1) | TokenBit(TK_SEMICOLON);
    }
    // Leaving the block makes the handlers refuse further trees after a failure.
    if (rc != 0)
        inTreesBlock = 0;
    return rc;
}

int DoTree()
{
    if (inTreesBlock == 0 || sumtNodes == nullptr) {
        LogPrint("%s   You must be in a trees block to read a tree\n", indent);
        return 1;
    }
    if (DoTreeSteps()) {
        inTreesBlock = 0;
        return 1;
    }
    return 0;
}

namespace {

int DoTreeSteps()
{
    if (numSumtTreeTaxa > numTaxa) {
        LogPrint("%s   Too many taxa in tree\n", indent);
        return 1;
    }
    int treesRead;
    // In comparetree the two files have separate tree counts, which also makes the burn-in below
    // count for each file.
    if (inComparetree == 1)
        treesRead = ++numCompTreesRead[curCompFile];
    else
        treesRead = ++numTreesRead;

    // Progress stars over all files of the tree number.
    const int total = sumtParams.numRuns * numTreesInLastBlock;
    // Up to 79 trees, each prints several stars: 20 trees give 4 each, 30 give 2 each and 60 in
    // all.
    if (total > 0 && total < 80) {
        for (int i = 0; i < 80 / total; i++) {
            LogPrint("*");
            numProgressStars++;
        }
    } else if (total >= 80) {
        // With 80 trees or more, a star is due for each eightieth of the total, at most one per
        // tree. With 400 trees it is one in five; tree 50 of run 1, counted from 0, with 200 per
        // run, brings the target to (200 + 50) / 5 = 50.
        if (numProgressStars < (int)((curSumtRun * numTreesInLastBlock + treesRead) / (total * 0.0125))) {
            LogPrint("*");
            numProgressStars++;
        }
    }

    const int burnin = inComparetree == 1 ? comparetreeParams.burnin : sumtParams.burnin;
    // Burn-in trees are counted but get none of the checks below and never become the standard for
    // later trees.
    if (treesRead <= burnin)
        return 0;
    numTreesSampled++;
    if (inComparetree == 1)
        numCompTreesSampled[curCompFile]++;

    if (sumtRoot == nullptr) {
        LogPrint("%s   Tree is not rooted correctly\n", indent);
        return 1;
    }
    if (isSumtTreeRooted == 1) {
        // A complete rooted tree ends with the base as current node; an ancestor here means that a
        // group is still open.
        if (curSumtNode->anc != nullptr) {
            LogPrint("%s   Tree is not rooted correctly\n", indent);
            return 1;
        }
        if (numSumtNodesUsed >= 2 * numTaxa) {
            LogPrint("%s   Too many nodes on sumt tree\n", indent);
            return 1;
        }
        // A rooted tree gets an extra root record with the base as its single child, the shape
        // that the down pass and the numbering expect.
        SumtNode *root = &sumtNodes[numSumtNodesUsed++];
        root->left = sumtRoot;
        sumtRoot->anc = root;
        sumtRoot = curSumtNode = lastSumtNode = root;
    }
    const SumtNode *top = sumtRoot->left;
    // An unrooted tree must have a labelled taxon without a right child on top. This refuses
    // (A,B,(C)), where the one-element group itself ends as the root.
    bool rootIsTip = isSumtTreeRooted == 1 || (sumtRoot->right == nullptr && sumtRoot->label[0] != '\0');
    if (top == nullptr || top->left == nullptr || top->right == nullptr || !rootIsTip || !IsBifurcating(top)) {
        LogPrint("%s   Tree is not bifurcating\n", indent);
        return 1;
    }
    // This is counted per file in comparetree, whereas CheckSameTaxaAsFirstTree goes by the count
    // over both files.
    const int firstSampled = (inComparetree == 1 ? numCompTreesSampled[curCompFile] : numTreesSampled) == 1;
    // Compared before pruning, while the tree still has the taxa it was written with.
    if (CheckSameTaxaAsFirstTree())
        return 1;

    // The taxa are marked before pruning, so that deleted taxa present in the tree are not
    // recorded as absent. Their found flags are cleared after it.
    if (firstSampled && MarkTaxaInTree())
        return 1;
    if (PruneSumtTree())
        return 1;
    if (firstSampled)
        for (int i = 0; i < numTaxa; i++)
            if (taxaInfo[i].isDeleted == 1)
                sumTaxaFound[i] = 0;
    if (isSumtTreeRooted == 0) {
        // Rooting moves the root to the outgroup's branch, and unrooting then makes the outgroup
        // the root. Unrooted trees thus hang from the same taxon, whatever order they were written
        // in.
        if (RootSumtTree(sumtRoot, numSumtTreeTaxa, outGroupNum))
            return 1;
        if (DerootSumtTree(sumtRoot, numSumtTreeTaxa, outGroupNum))
            return 1;
    }
    // Rooted trees have no inner numbers yet, since numbering otherwise happens while rooting or
    // unrooting.
    int next = numTaxa;
    NumberSumtNodes(sumtRoot, &next, isSumtTreeRooted);

    if (isRereadingBrlens == 1) {
        // The branch-length pass: the tree's lengths of the leading
        // partitions make one row of ".brlens".
        ClearBrlensRow();
        if (CalculateSumtPartitions() || CollectTreeParts())
            return 1;
        return PrintBrlensRow();
    }
    // The partitions are computed before they are collected, and both steps come before the tree
    // is added to the list; a failure stops the chain.
    if (CalculateSumtPartitions())
        return 1;
    if (CollectTreeParts())
        return 1;
    if (AddTreeToList())
        return 1;
    if (inComparetree == 1 && StoreCompTreeParts(curCompFile))
        return 1;
    return 0;
}

}  // namespace

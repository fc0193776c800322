// The sample files of a run: their names and opening, the parameter and
// tree samples of the cold chains, and the text buffer they are built in.
#include "mcmc/mcmc.h"

#include "likelihood/likelihood.h"
#include "model/model.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>

FILE **fpParm = nullptr;
FILE ***fpTree = nullptr;
FILE ***fpCal = nullptr;
FILE *fpMcmc = nullptr;
char *printString = nullptr;
// The bytes allocated for printString, not the length of its text. The two must change together,
// and the size is 0 when the pointer is null.
int printStringSize = 0;

namespace {
// The length of printString as AddToPrintString last left it, so that an
// append costs the text appended and not the text already there. It is
// used only while printString is the buffer it was taken for and the text
// still ends there; otherwise the length is measured again.
const char *measuredPrintString = nullptr;
size_t printStringLength = 0;


// Every open sample file: its name, and whether a failed write to it has
// been reported (once is enough: closing it after the failure fails again).
struct SampleFile {
    std::string name;
    bool failed;
};
// OpenSampleFile adds an entry and CloseSampleFile removes it. An entry must not outlive its file,
// because the library may hand out the same FILE address again for another one.
std::map<FILE *, SampleFile> sampleFiles;

constexpr int SCRATCH_SIZE = 200;

// Opens by appending or as a new file and records the name for later messages. A null result is
// passed on and leaves no entry.
FILE *OpenSampleFile(const char *name, int append)
{
    FILE *fp = append == 1 ? OpenFileAppend(name) : OpenNewPrintFile(name);
    if (fp != nullptr)
        sampleFiles[fp] = SampleFile{name, false};
    return fp;
}

// The message is printed once per record, but the result is 1 every time, so a caller can return
// it directly.
int ReportWriteFailure(SampleFile *file)
{
    if (!file->failed)
        LogPrint("%s   Could not write to file \"%s\"\n", indent, file->name.c_str());
    file->failed = true;
    return 1;
}

// Closes a sample file; a failed write, flush or close (a full disk, a
// closed descriptor) gives 1 after the message.
int CloseSampleFile(FILE **fp)
{
    if (*fp == nullptr)
        return 0;
    // The flush comes before the entry is removed, because its message needs the file's name.
    int failed = FlushSampleFile(*fp);
    // If the file is not in the map, this record carries over that the flush has already reported
    // a failure, so the close does not report it again.
    SampleFile file{"", failed == 1};
    auto it = sampleFiles.find(*fp);
    if (it != sampleFiles.end()) {
        // The record is copied before the erase, which destroys the original, because a failing
        // close still needs the name.
        file = it->second;
        sampleFiles.erase(it);
    }
    if (CloseFile(fp) != 0)
        failed = ReportWriteFailure(&file);
    return failed;
}

// The names of the files of run r (from 0).
std::string ParamFileName(int r)
{
    // With base name "a", a single run gives a.p, and the second of several gives a.run2.p.
    const char *base = chainParams.chainFileName;
    char name[FILENAME_LENGTH + 40];
    if (chainParams.numRuns == 1)
        snprintf(name, sizeof(name), "%s.p", base);
    else
        snprintf(name, sizeof(name), "%s.run%d.p", base, r + 1);
    return name;
}

}  // namespace

// The tree number appears only when there are several files of the kind, and the run number only
// when there are several runs. With base "a", r = 0, t = 1, three files, two runs and extension
// "t", the name is a.tree2.run1.t.
std::string TreeFileName(int r, int t, int numFiles, const char *extension)
{
    const char *base = chainParams.chainFileName;
    char name[FILENAME_LENGTH + 60];
    if (numFiles == 1) {
        if (chainParams.numRuns == 1)
            snprintf(name, sizeof(name), "%s.%s", base, extension);
        else
            snprintf(name, sizeof(name), "%s.run%d.%s", base, r + 1, extension);
    } else {
        if (chainParams.numRuns == 1)
            snprintf(name, sizeof(name), "%s.tree%d.%s", base, t + 1, extension);
        else
            snprintf(name, sizeof(name), "%s.tree%d.run%d.%s", base, t + 1, r + 1, extension);
    }
    return name;
}

namespace {

// Opens the files of every run; append 1 opens the parameter and tree files
// for appending without a question.
int OpenRunFiles(int append)
{
    // The first file that fails to open ends the work. Those already opened stay in their slots,
    // where ClosePrintFiles finds them.
    for (int r = 0; r < chainParams.numRuns; r++) {
        if ((fpParm[r] = OpenSampleFile(ParamFileName(r).c_str(), append)) == nullptr)
            return 1;
        for (int t = 0; t < numTrees; t++)
            if ((fpTree[r][t] = OpenSampleFile(TreeFileName(r, t, numTrees, "t").c_str(), append)) == nullptr)
                return 1;
        for (int t = 0; t < numCalibratedTrees; t++)
            if ((fpCal[r][t] = OpenSampleFile(TreeFileName(r, t, numCalibratedTrees, "cal").c_str(), 0)) ==
                nullptr)
                return 1;
    }
    // Without diagnostics fpMcmc stays null, and PrintMcmcFile then has nothing to do.
    if (chainParams.mcmcDiagn == 1) {
        char name[FILENAME_LENGTH + 10];
        snprintf(name, sizeof(name), "%s.mcmc", chainParams.chainFileName);
        if ((fpMcmc = OpenSampleFile(name, append)) == nullptr)
            return 1;
    }
    return 0;
}

// Writes printString to a sample file with one write and one flush; a full
// disk or another failure ends the run.
int WritePrintString(FILE *fp)
{
    // The result of fputs is not needed: a failure sets the stream's error mark, which
    // FlushSampleFile tests.
    fputs(printString, fp);
    return FlushSampleFile(fp);
}

void FreePrintString()
{
    free(printString);
    printString = nullptr;
    printStringSize = 0;
    // A later allocation can return the same address. Forgetting the old one keeps a stale length
    // from being taken for that of the new buffer.
    measuredPrintString = nullptr;
}

// A fresh printString of 200 bytes.
int NewPrintString()
{
    FreePrintString();
    // The zeroed bytes make the buffer an empty string, so the first append starts at its
    // beginning.
    printString = (char *)calloc(SCRATCH_SIZE, 1);
    if (printString == nullptr) {
        LogPrint("%s   Problem allocating printString (%d)\n", indent, SCRATCH_SIZE);
        return 1;
    }
    printStringSize = SCRATCH_SIZE;
    return 0;
}

// A scratch text of 200 bytes for FormatToBuffer, freed at the end of the
// producer.
struct Scratch {
    char *text = nullptr;
    int size = 0;
    int Allocate()
    {
        // The text belongs to this struct, and the destructor frees it on each way out of the
        // producer. Append may replace the pointer when it grows the text.
        text = (char *)calloc(SCRATCH_SIZE, 1);
        if (text == nullptr) {
            LogPrint("%s   Problem allocating tempString (%d)\n", indent, SCRATCH_SIZE);
            return 1;
        }
        size = SCRATCH_SIZE;
        return 0;
    }
    ~Scratch() { free(text); }
};

// Formats one piece into the scratch text and appends it.
int Append(Scratch *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The first formatting pass only measures the piece, the second writes it once the scratch text is
// large enough, and the result then goes to the end of printString. Failure gives 1, so calls can
// be chained with || and stop at the first one that fails.
int Append(Scratch *s, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // real formatting.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return 1;
    }
    // The extra byte is for the terminator. A piece of 250 characters does not fit in 200 bytes,
    // and the text grows to 350.
    if (s->size < length + 1) {
        char *grown = (char *)realloc(s->text, (size_t)length + 100);
        if (grown == nullptr) {
            va_end(args);
            LogPrint("%s   Problem allocating tempString (%d)\n", indent, length + 100);
            return 1;
        }
        // The pointer is replaced only after realloc has succeeded; until then the old text is
        // still valid and is freed by the destructor.
        s->text = grown;
        s->size = length + 100;
    }
    vsnprintf(s->text, (size_t)s->size, format, args);
    va_end(args);
    return AddToPrintString(s->text);
}

// Every value of the parameter in the chain's current copy, as the sample
// line writes it.
int AppendParamValues(Scratch *s, const Param *p, int chain)
{
    const double *v = GetParamVals(p, chain, curState[chain]);
    const double *sub = GetParamSubVals(p, chain, curState[chain]);
    // The format settings are read from the parameter's first partition and used for the whole
    // parameter.
    const ModelParams *mp = &modelParams[p->relParts[0]];
    const int st = p->paramSubtype;

    if (p->paramType == P_PI && !(st >= SYMPI_UNI && st <= SYMPI_EXP_MS)) {
        for (int i = 0; i < p->nSubValues; i++)
            if (Append(s, "%lf\t", sub[i]))
                return 1;
    } else if (p->paramType == P_TRATIO && !strcmp(mp->tratioFormat, "Dirichlet")) {
        // The ratio is written as two shares that add up to 1: a ratio of 4 gives 0.8 and 0.2.
        if (Append(s, "%lf\t%lf\t", v[0] / (1.0 + v[0]), 1.0 / (1.0 + v[0])))
            return 1;
    } else if (p->paramType == P_REVMAT && !strcmp(mp->revmatFormat, "Ratio")) {
        // Every rate is divided by the last one, so the last is written as 1. Rates 1, 4 and 2
        // come out as 0.5, 2 and 1.
        for (int i = 0; i < p->nValues; i++)
            if (Append(s, "%lf\t", v[i] / v[p->nValues - 1]))
                return 1;
    } else if (p->paramType == P_RATEMULT && !strcmp(mp->ratemultFormat, "Ratio")) {
        // The numbers wanted are in the second half of the sub-values, from nValues up to 2 *
        // nValues.
        for (int i = p->nValues; i < 2 * p->nValues; i++)
            if (Append(s, "%lf\t", sub[i]))
                return 1;
    } else if (p->paramType == P_RATEMULT && !strcmp(mp->ratemultFormat, "Dirichlet")) {
        // The same second half is scaled to add up to 1: 200 and 300 become 0.4 and 0.6.
        double sum = 0.0;
        for (int i = p->nValues; i < 2 * p->nValues; i++)
            sum += sub[i];
        for (int i = p->nValues; i < 2 * p->nValues; i++)
            if (Append(s, "%lf\t", sub[i] / sum))
                return 1;
    } else {
        for (int i = 0; i < p->nValues; i++)
            if (Append(s, "%lf\t", v[i]))
                return 1;
    }

    // These subtypes write further columns after the ordinary values: six for M10 and three for
    // the others.
    if (p->paramType == P_OMEGA && st != OMEGA_DIR && st != OMEGA_FIX && st != OMEGA_FFF && st != OMEGA_FF &&
        st != OMEGA_10FFF) {
        if (!strcmp(mp->omegavar, "M10")) {
            // The wanted entries start after the category entries, and the last four come before
            // the first two. With 4 and 4 categories, sub[12] to sub[15] are written first, then
            // sub[8] and sub[9].
            const int bg = mp->numM10BetaCats + mp->numM10GammaCats;
            for (int i = bg + 4; i < bg + 8; i++)
                if (Append(s, "%lf\t", sub[i]))
                    return 1;
            for (int i = bg; i < bg + 2; i++)
                if (Append(s, "%lf\t", sub[i]))
                    return 1;
        } else {
            for (int i = 0; i < 3; i++)
                if (Append(s, "%lf\t", sub[i]))
                    return 1;
        }
    }
    return 0;
}

// The header of the parameter file, or 1.
int AppendParamHeader(Scratch *s)
{
    if (Append(s, "[ID: %s]\n", stamp) || Append(s, "Gen\t") || Append(s, "LnL\t"))
        return 1;
    char suffix[MAX_SUFFIX_LENGTH + 1];
    for (int i = 0; i < numParams; i++) {
        const Param *p = &params[i];
        if (p->paramType != P_BRLENS)
            continue;
        // The suffix is used only when FillRelPartsString returns 1; otherwise the plain name is
        // enough.
        if (FillRelPartsString(p, suffix) == 1 ? Append(s, "TL%s\t", suffix) : Append(s, "TL\t"))
            return 1;
    }
    for (int i = 0; i < numParams; i++) {
        const Param *p = &params[i];
        if (p->paramSubtype < BRLENS_CCLOCK_UNI || p->paramSubtype > BRLENS_CCLOCK_BD)
            continue;
        if (FillRelPartsString(p, suffix) == 1 ? Append(s, "calRate%s\t", suffix) : Append(s, "calRate\t"))
            return 1;
    }
    for (int i = 0; i < numParams; i++)
        if (params[i].printParam == 1 && Append(s, "%s\t", params[i].paramName))
            return 1;
    return 0;       // the per-character groups and the line end follow
}

// Ordertaxa: x of every node but the root is the smallest taxon below it
// (the outgroup counting as -1), and the children are put in that order.
void OrderTaxa(Tree *t)
{
    for (int i = 0; i < t->nNodes; i++) {
        TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        if (p->left == nullptr && p->right == nullptr) {
            p->x = p->index == localOutGroup ? -1 : p->index;
            continue;
        }
        // Children with smallest taxa 3 and 1 change places, and the node then takes 1 from its
        // new left child. The outgroup's -1 brings its side to the left at every level.
        if (p->right->x < p->left->x) {
            TreeNode *q = p->left;
            p->left = p->right;
            p->right = q;
        }
        p->x = p->left->x;
    }
}

// The file header of a tree file: "#NEXUS", the run identifier, the trees
// block and its translate table of the taxa in use. The table is assembled
// whole and appended at once, so that its cost grows with the number of
// taxa and not with its square.
int AppendTreeFileHeader(Scratch *s)
{
    if (Append(s, "#NEXUS\n") || Append(s, "[ID: %s]\n", stamp) || Append(s, "begin trees;\n") ||
        Append(s, "   translate\n"))
        return 1;
    char name[NAME_LIST_ENTRY + 1];
    char line[2 * NAME_LIST_ENTRY + 32];   // a name of 99 characters, quoted with every quote doubled
    std::string table;
    // Counts only the taxa in use, so the numbers in the table have no gaps: if taxon 3 is
    // deleted, taxon 4 is listed as 3.
    int local = 0;
    for (int i = 0; i < numTaxa; i++) {
        if (taxaInfo[i].isDeleted == 1)
            continue;
        if (GetNameFromList(localTaxonNames, name, local + 1) != 0) {
            LogPrint("%s   Could not find taxon %d\n", indent, i + 1);
            return 1;
        }
        local++;
        // The count has already been raised, so it equals numLocalTaxa on the last entry, which
        // ends the table with a semicolon in place of a comma.
        snprintf(line, sizeof(line), local == numLocalTaxa ? "      %2d %s;\n" : "      %2d %s,\n", local,
                 TranslateName(name).c_str());
        table += line;
    }
    return AddToPrintString(table.c_str());
}

}  // namespace

// A name made only of ASCII letters, digits, underscores and dots is returned as it is. Any other
// is put in single quotes with each inner quote doubled, so it's becomes 'it''s'. An empty name
// becomes a pair of quotes.
std::string TranslateName(const char *name)
{
    bool bare = name[0] != '\0';
    for (const char *c = name; *c != '\0'; c++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
              *c == '.'))
            bare = false;
    if (bare)
        return name;
    std::string quoted = "'";
    for (const char *c = name; *c != '\0'; c++) {
        if (*c == '\'')
            quoted += '\'';
        quoted += *c;
    }
    return quoted + "'";
}

// Replaces the contents of the buffer, unlike Append, and grows it when the text and its
// terminator do not fit. The caller owns the buffer and must use the updated pointer. If it cannot
// grow, the old buffer is kept and the text is cut to its size.
void FormatToBuffer(char **buffer, int *size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0 && *size < length + 1) {
        char *grown = (char *)realloc(*buffer, (size_t)length + 100);
        if (grown != nullptr) {
            *buffer = grown;
            *size = length + 100;
        }
    }
    if (*buffer != nullptr && *size > 0)
        vsnprintf(*buffer, (size_t)*size, format, args);
    va_end(args);
}

// Appends a text to printString, creating the buffer if there is none. The text must not lie
// inside printString itself, because growing the buffer can move it.
int AddToPrintString(const char *text)
{
    size_t used = 0;
    if (printString != nullptr) {
        // The remembered length is used only if the buffer is the same one, the terminator is at
        // that position and a character stands just before it. The range test comes first so that
        // the buffer is not read past its end.
        if (printString == measuredPrintString && printStringLength < (size_t)printStringSize &&
            printString[printStringLength] == '\0' &&
            (printStringLength == 0 || printString[printStringLength - 1] != '\0'))
            used = printStringLength;
        else
            used = strlen(printString);
    }
    size_t add = strlen(text);
    if ((size_t)printStringSize < used + add + 5) {
        // Grown by half at least, so that a long text is copied a bounded
        // number of times.
        size_t size = used + add + 200;
        // With a size of 1000, 990 bytes used and 20 to add, the plain need is 1210, but the
        // buffer grows to 1500.
        if (size < (size_t)printStringSize + (size_t)printStringSize / 2)
            size = (size_t)printStringSize + (size_t)printStringSize / 2;
        // The size is kept in an int, so a larger buffer is refused before the conversion could
        // overflow.
        if (size > (size_t)INT_MAX) {
            LogPrint("%s   Problem reallocating printString (%d)\n", indent, INT_MAX);
            return 1;
        }
        char *grown = (char *)realloc(printString, size);
        if (grown == nullptr) {
            LogPrint("%s   Problem reallocating printString (%d)\n", indent, (int)size);
            return 1;
        }
        if (printString == nullptr)
            grown[0] = '\0';
        printString = grown;
        printStringSize = (int)size;
    }
    // The one extra byte copies the terminator, so printString is a complete string after every
    // append.
    memcpy(printString + used, text, add + 1);
    measuredPrintString = printString;
    printStringLength = used + add;
    return 0;
}

// Allocates the file tables and opens new files for every run. A failure returns 1 and leaves what
// exists in place for FreePrintFiles. The flag is set as soon as fpParm exists, and a second call
// is refused while it is 1.
int PreparePrintFiles()
{
    if (allocFlags[75] == 1) {
        LogPrint("%s   File pointers already allocated in PreparePrintFiles\n", indent);
        return 1;
    }
    // All the pointers are cleared first, so after a failure halfway the cleanup can tell which
    // tables exist. The zeroed slots likewise mark files that have not been opened.
    fpParm = nullptr;
    fpTree = nullptr;
    fpCal = nullptr;
    fpMcmc = nullptr;
    const int nRuns = chainParams.numRuns;
    fpParm = (FILE **)AllocZeroed((size_t)nRuns * sizeof(FILE *));
    if (fpParm == nullptr) {
        LogPrint("%s   Could not allocate fpParm in PreparePrintFiles\n", indent);
        return 1;
    }
    allocFlags[75] = 1;
    fpTree = (FILE ***)AllocZeroed((size_t)nRuns * sizeof(FILE **));
    if (fpTree == nullptr) {
        LogPrint("%s   Could not allocate fpTree in PreparePrintFiles\n", indent);
        return 1;
    }
    // The slots of all runs are one block, and fpTree[r] points into it. With two runs and three
    // trees, fpTree[1] starts at slot 3. Only fpTree[0] may be freed.
    fpTree[0] = (FILE **)AllocZeroed((size_t)nRuns * (size_t)(numTrees > 0 ? numTrees : 1) * sizeof(FILE *));
    if (fpTree[0] == nullptr) {
        LogPrint("%s   Could not allocate fpTree[0] in PreparePrintFiles\n", indent);
        return 1;
    }
    for (int r = 1; r < nRuns; r++)
        fpTree[r] = fpTree[0] + (size_t)r * (size_t)numTrees;
    // Without calibrated trees fpCal stays null, and the closing code tests for that.
    if (numCalibratedTrees > 0) {
        fpCal = (FILE ***)AllocZeroed((size_t)nRuns * sizeof(FILE **));
        if (fpCal == nullptr) {
            LogPrint("%s   Could not allocate fpCal in PreparePrintFiles\n", indent);
            return 1;
        }
        fpCal[0] = (FILE **)AllocZeroed((size_t)nRuns * (size_t)numCalibratedTrees * sizeof(FILE *));
        if (fpCal[0] == nullptr) {
            LogPrint("%s   Could not allocate fpCal[0] in PreparePrintFiles\n", indent);
            return 1;
        }
        for (int r = 1; r < nRuns; r++)
            fpCal[r] = fpCal[0] + (size_t)r * (size_t)numCalibratedTrees;
    }
    return OpenRunFiles(0);
}

int ReopenPrintFiles()
{
    // The tables from PreparePrintFiles are used again. Their slots are overwritten, so the
    // earlier files must have been closed before this call.
    if (fpParm == nullptr || fpTree == nullptr)
        return 1;
    return OpenRunFiles(1);
}

// The error mark is tested as well as the flush, since an earlier write may have failed although
// nothing is left to flush now. The mark stays set, so later calls fail too, but the message is
// not repeated for a file in the map.
int FlushSampleFile(FILE *fp)
{
    if (fflush(fp) == 0 && ferror(fp) == 0)
        return 0;
    auto it = sampleFiles.find(fp);
    SampleFile unknown{"", false};
    return ReportWriteFailure(it != sampleFiles.end() ? &it->second : &unknown);
}

// A failure does not stop the loop: each remaining file is still closed, and the result is 1 if
// any of them failed. The null tests let it run after a partly failed PreparePrintFiles.
int ClosePrintFiles()
{
    int result = 0;
    for (int r = 0; fpParm != nullptr && r < chainParams.numRuns; r++) {
        result |= CloseSampleFile(&fpParm[r]);
        for (int t = 0; fpTree != nullptr && fpTree[0] != nullptr && t < numTrees; t++) {
            if (fpTree[r][t] != nullptr) {
                // Ends the trees block that AppendTreeFileHeader opened.
                fputs("end;\n", fpTree[r][t]);
                result |= CloseSampleFile(&fpTree[r][t]);
            }
        }
        for (int t = 0; fpCal != nullptr && fpCal[0] != nullptr && t < numCalibratedTrees; t++) {
            if (fpCal[r][t] != nullptr) {
                fputs("end;\n", fpCal[r][t]);
                result |= CloseSampleFile(&fpCal[r][t]);
            }
        }
    }
    result |= CloseSampleFile(&fpMcmc);
    return result;
}

void FreePrintFiles()
{
    // Closing comes first because it reads the tables that are freed below.
    ClosePrintFiles();
    // The block of slots is reached through the first row pointer, so it must go before the table
    // of rows. Clearing the pointers afterwards makes a second call harmless.
    if (fpTree != nullptr)
        free(fpTree[0]);
    free(fpTree);
    if (fpCal != nullptr)
        free(fpCal[0]);
    free(fpCal);
    free(fpParm);
    fpParm = nullptr;
    fpTree = nullptr;
    fpCal = nullptr;
    FreePrintString();
}

double SumTreeLength(Param *parm, int chain)
{
    double sum = 0.0;
    // Under this subtype the length is the sum of the stored parsimony lengths of the parameter's
    // partitions, and no branch is read.
    if (parm->paramSubtype == BRLENS_PARSIMONY) {
        for (int i = 0; i < parm->nRelParts; i++)
            sum += modelInfo[parm->relParts[i]].parsTreeLength[chain][curState[chain]];
        return sum;
    }
    const Tree *t = GetTree(parm, chain, curState[chain]);
    for (int i = 0; i < t->nNodes; i++) {
        const TreeNode *p = t->allDownPass[i];
        if (p->anc == nullptr)
            continue;
        // In a rooted tree the node directly below the root adds nothing. In an unrooted tree its
        // branch leads to the root tip and is counted.
        if (t->isRooted == 1 && p->anc->anc == nullptr)
            continue;
        sum += p->length;
    }
    return sum;
}

// Builds one line of the parameter file in printString and leaves it there; the caller writes it
// out and frees it. At generation 1 the header is put in front, so header and first sample are
// written together.
int PrintStates(int gen, int chain)
{
    if (NewPrintString() == 1)
        return 1;
    Scratch s;
    if (s.Allocate() == 1)
        return 1;
    if (gen == 1 && (AppendParamHeader(&s) == 1 || PrintStateOutputHeader(chain) == 1 || Append(&s, "\n")))
        return 1;
    if (Append(&s, "%d\t", gen) || Append(&s, "%1.3lf\t", curLnL[chain]))
        return 1;
    // From here the values follow the column order of AppendParamHeader, with the same tests
    // deciding which parameters take part.
    for (int i = 0; i < numParams; i++)
        if (params[i].paramType == P_BRLENS && Append(&s, "%1.3lf\t", SumTreeLength(&params[i], chain)))
            return 1;
    for (int i = 0; i < numParams; i++) {
        Param *p = &params[i];
        if (p->paramSubtype < BRLENS_CCLOCK_UNI || p->paramSubtype > BRLENS_CCLOCK_BD)
            continue;
        if (Append(&s, "%lf\t", GetTree(p, chain, curState[chain])->clockRate))
            return 1;
    }
    for (int i = 0; i < numParams; i++)
        if (params[i].printParam == 1 && AppendParamValues(&s, &params[i], chain) == 1)
            return 1;
    if (PrintStateOutputValues(chain) == 1)
        return 1;
    return Append(&s, "\n");
}

namespace {

// WriteTreeNumbers and WriteTreeScaled take their scratch text from here, so they may be called
// only while PrintTreeText has it set.
Scratch *treeScratch = nullptr;     // the scratch text of the tree producer running

}  // namespace

// Writes the subtree in nested brackets, with taxa numbered from 1. For an unrooted tree whose
// root tip has index 0 and whose root's child joins tips 1 and 2, the text is (2:0.1,3:0.2,1:0.3),
// where 0.3 is the length of that child.
int WriteTreeNumbers(TreeNode *p, int showBrlens, int isRooted)
{
    if (p == nullptr)
        return 0;
    Scratch *s = treeScratch;
    if (p->left == nullptr && p->right == nullptr) {
        return showBrlens == 1 ? Append(s, "%d:%lf", p->index + 1, p->length) : Append(s, "%d", p->index + 1);
    }
    if (AddToPrintString("(") || WriteTreeNumbers(p->left, showBrlens, isRooted) || AddToPrintString(",") ||
        WriteTreeNumbers(p->right, showBrlens, isRooted))
        return 1;
    // The root's child of an unrooted tree: the root tip makes the basal
    // trichotomy, with the branch between them.
    if (isRooted == 0 && p->anc != nullptr && p->anc->anc == nullptr) {
        if (showBrlens == 1 ? Append(s, ",%d:%lf", p->anc->index + 1, p->length) : Append(s, ",%d", p->anc->index + 1))
            return 1;
    }
    if (AddToPrintString(")"))
        return 1;
    // The root's child gets no length after its bracket; in an unrooted tree it has already been
    // written with the root tip.
    if (showBrlens == 1 && p->anc != nullptr && p->anc->anc != nullptr)
        return Append(s, ":%lf", p->length);
    return 0;
}

int WriteTreeScaled(TreeNode *p, double clockRate)
{
    if (p == nullptr)
        return 0;
    Scratch *s = treeScratch;
    if (p->left == nullptr && p->right == nullptr)
        return Append(s, "%d:%lf", p->index + 1, p->nodeDepth / clockRate);
    if (AddToPrintString("(") || WriteTreeScaled(p->left, clockRate) || AddToPrintString(",") ||
        WriteTreeScaled(p->right, clockRate) || AddToPrintString(")"))
        return 1;
    if (p->anc != nullptr && p->anc->anc != nullptr)
        return Append(s, ":%lf", p->nodeDepth / clockRate);
    return 0;
}

namespace {

// Both kinds of tree file share this path: header at generation 1, the tree's name, the nested
// text and the closing semicolon. The text is left in printString for the caller.
int PrintTreeText(int gen, Tree *t, int calibrated)
{
    if (NewPrintString() == 1)
        return 1;
    Scratch s;
    if (s.Allocate() == 1)
        return 1;
    if (gen == 1 && AppendTreeFileHeader(&s) == 1)
        return 1;
    // The reordering stays in the tree. PrintSamplesToFiles prints the plain tree first, so the
    // calibrated text of the same sample has the same order.
    if (calibrated == 0 && chainParams.orderTaxa == 1)
        OrderTaxa(t);
    if (Append(&s, "   tree rep.%d = ", gen))
        return 1;
    treeScratch = &s;
    int failed = calibrated == 1 ? WriteTreeScaled(t->root->left, t->clockRate)
                                 : WriteTreeNumbers(t->root->left, chainParams.saveBrlens, t->isRooted);
    // The scratch text ends with this function, so the pointer is cleared before the result is
    // looked at.
    treeScratch = nullptr;
    if (failed == 1)
        return 1;
    return AddToPrintString(";\n");
}

}  // namespace

int PrintTree(int gen, Tree *t)
{
    return PrintTreeText(gen, t, 0);
}

int PrintCalTree(int gen, Tree *t)
{
    return PrintTreeText(gen, t, 1);
}

// Writes one sample for each run that has its cold chain here. Each text is built, written,
// flushed and freed before the next one begins, and the first failure ends the sample with 1.
int PrintSamplesToFiles(int gen)
{
    for (int j = 0; j < numLocalChains; j++) {
        // The chain's number decides, not its position j, because swaps may move the numbers. With
        // four chains per run, number 4 is the cold chain of the second run.
        if (chainId[j] % chainParams.numChains != 0)
            continue;
        const int run = chainId[j] / chainParams.numChains;
        if (PrintStates(gen, j) == 1 || WritePrintString(fpParm[run]) == 1) {
            FreePrintString();
            return 1;
        }
        FreePrintString();
        // Counts the calibrated trees met so far, as their files are numbered separately. If the
        // first and third trees are calibrated, the third goes to slot 1 of fpCal[run].
        int calibrated = 0;
        for (int t = 0; t < numTrees; t++) {
            Tree *tree = GetTreeFromIndex(t, j, curState[j]);
            if (PrintTree(gen, tree) == 1 || WritePrintString(fpTree[run][t]) == 1) {
                FreePrintString();
                return 1;
            }
            FreePrintString();
            if (tree->isCalibrated == 1) {
                if (PrintCalTree(gen, tree) == 1 || WritePrintString(fpCal[run][calibrated]) == 1) {
                    FreePrintString();
                    return 1;
                }
                FreePrintString();
                calibrated++;
            }
            // Splits are counted only when there are runs to compare. With a fixed burn-in,
            // counting starts once the burn-in samples are past; with a relative one, every sample
            // is counted.
            if (chainParams.mcmcDiagn == 1 && chainParams.numRuns > 1 &&
                (chainParams.relBurnin == 1 || (long)gen >= (long)chainParams.sampleFreq * chainParams.burnin) &&
                AddTreeToPartitionCounters(tree, t, run) == 1)
                return 1;
        }
    }
    return 0;
}

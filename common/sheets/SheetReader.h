#pragma once
#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"

namespace oa {

class SheetReader {
public:
    // Reads worksheet 1 of a .xlsx, .xls (Excel 97-2003, also Excel 5.0/95) or .csv file, whichever the content
    // is, whatever the file is called. Each cell reads as the text the sheet shows: integers without ".0",
    // dates in shortDateFormat (empty: the system's short date format), formulas as their last result.
    // Throws SheetError naming the file when it is missing, empty, corrupt, cut short, password-protected,
    // of a format that cannot be read, or beyond the limits (see SheetParts.h); never anything else.
    static Sheet read(const QString& path, const QString& shortDateFormat = QString());

    // The short date format of the desktop, which read() shows dates in when given none; two-digit years
    // are widened to four, as Excel shows them.
    static QString desktopDateFormat();

    // For the open dialog: every readable format first, then each on its own.
    static QString openFileFilter();
};

}  // namespace oa

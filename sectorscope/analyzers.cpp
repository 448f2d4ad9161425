/*
 * Gathers the FDI, DSK and TD0 analysers into one shared table, built on first use.
 */
#include "dispatch.h"
#include "dsk/dsk_analysis.h"
#include "fdi/fdi_analysis.h"
#include "teledisk/td0_analysis.h"

namespace sectorscope {

const Analyzers& DefaultAnalyzers() {
    static const Analyzers analyzers{AnalyzeFDI, AnalyzeDSK, AnalyzeTD0};
    return analyzers;
}

} // namespace sectorscope

// Layouts of the program's views.

#include "engine/api/ApiSupport.h"
#include "engine/tqseq.h"
#include "engine/views/BarView.h"

using namespace tq;
using namespace tq::api;

extern "C" {

TQSEQ_API int32_t BarViewCreate(int32_t seqId, int32_t firstBar, int32_t numberOfBars)
{
    ApiCall call("BarViewCreate");
    views::barView().create(store().dataOf(seqId), firstBar, numberOfBars);
    return 0;
}

TQSEQ_API int32_t BarViewGetElement(int32_t element, int32_t* kind, char* label)
{
    ApiCall call("BarViewGetElement");
    const views::BarCell* cell = views::barView().element(element);
    if (kind) *kind = cell && cell->occupied ? 1 : 0;
    if (label) copyOut(label, kMessageBuf, cell ? cell->label : std::string());
    return cell ? 0 : -1;
}

} // extern "C"

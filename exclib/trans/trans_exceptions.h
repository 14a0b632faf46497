#pragma once

#include "exclib/trans/trans_exception_table.h"
#include "platform/zelmutil2/rv_exception.h"
#include "platform/zelmutil2/rv_text.h"
#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// Exceptions of the file-translation library as its clients see them. None holds data of its own:
// each concrete class hands its details and its message code to the root, which makes the message.
class ZELM_EXPORT ETransException : public ERVException {
public:
    ~ETransException() override;

protected:
    ETransException();
};

#define ZELM_TRANS_EXPLICIT_None
#define ZELM_TRANS_EXPLICIT_FileName explicit
#define ZELM_TRANS_EXPLICIT_BinType3
#define ZELM_TRANS_PARAMETERS_None
#define ZELM_TRANS_PARAMETERS_FileName const RVString& fileName
// clang-format off
#define ZELM_TRANS_PARAMETERS_BinType3 const RVString& text1, const RVString& text2, const RVString& text3, int number
// clang-format on

#define ZELM_DECLARE_TRANS_EXCEPTION(Name, code, kind)                                                       \
    class ZELM_EXPORT Name : public ETransException {                                                        \
    public:                                                                                                  \
        ZELM_TRANS_EXPLICIT_##kind Name(ZELM_TRANS_PARAMETERS_##kind);                                       \
        ~Name() override;                                                                                    \
    };
ZELM_TRANS_EXCEPTION_TABLE(ZELM_DECLARE_TRANS_EXCEPTION)
#undef ZELM_DECLARE_TRANS_EXCEPTION

} // namespace ZELM

/*
 * Defines the translation exception constructors from the exception table. ETransException passes
 * itself to _insertClass after the root is built, so each concrete class, constructed on top,
 * hands its details and message code to a base already registered.
 */
#include "exclib/trans/trans_exceptions.h"

namespace ZELM {

ETransException::ETransException() : ERVException() {
    _insertClass(*this);
}

ETransException::~ETransException() = default;

// Details first, in argument order (texts as copies, the int by value); the message code last.
#define ZELM_TRANS_DETAILS_None
#define ZELM_TRANS_DETAILS_FileName _addDescriptionSpecific(fileName);
// A BinType3 error therefore records four details, the three texts before the number, ahead of
// code 17583 or 17584.
#define ZELM_TRANS_DETAILS_BinType3                                                                          \
    _addDescriptionSpecific(text1);                                                                          \
    _addDescriptionSpecific(text2);                                                                          \
    _addDescriptionSpecific(text3);                                                                          \
    _addDescriptionSpecific(number);

#define ZELM_DEFINE_TRANS_EXCEPTION(Name, code, kind)                                                        \
    Name::Name(ZELM_TRANS_PARAMETERS_##kind) : ETransException() {                                           \
        ZELM_TRANS_DETAILS_##kind _processException(*this, code);                                            \
    }                                                                                                        \
    Name::~Name() = default;
// One constructor and destructor per table row; every class has ETransException as its base.
ZELM_TRANS_EXCEPTION_TABLE(ZELM_DEFINE_TRANS_EXCEPTION)
#undef ZELM_DEFINE_TRANS_EXCEPTION

} // namespace ZELM

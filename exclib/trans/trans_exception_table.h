#pragma once

// The concrete classes of the translation exception library: X(class, message code, constructor kind).
// Constructor kinds: None (no arguments), FileName (a file name) or BinType3 (three texts and an int,
// passed on unchanged). Every class derives from ETransException.
#define ZELM_TRANS_EXCEPTION_TABLE(X)                                                                        \
    X(ETransFileOpenFailed, 17580, FileName)                                                                 \
    X(ETransReadHeaderFailed, 17581, None)                                                                   \
    X(ETransReadScanSectionFailed, 17582, None)                                                              \
    X(ETransBinType3ReaderException, 17583, BinType3)                                                        \
    X(ETransBinType3WriterException, 17584, BinType3)                                                        \
    X(ETransInvalidSTLFormat, 17585, None)                                                                   \
    X(ETransInvalidSTLBinaryCount, 17586, None)                                                              \
    X(ETransSTLTooManyFacets, 17587, None)

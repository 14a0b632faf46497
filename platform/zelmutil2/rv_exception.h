#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/zelmutil2/zelm_export.h"

namespace ZELM {

// Root of the exceptions of the exception libraries (not the program's own root). The constructors of
// the derived classes report to it, in order, each abstract level (_insertClass), each detail
// (_addDescriptionSpecific) and last the message code (_processException); the root keeps these calls
// and makes the message from them.
class ZELM_EXPORT ERVException : public std::exception {
public:
    ERVException();
    ~ERVException() override;

    // "ERVException > <levels> > <class>: message <code> (details: "<text>", <int>)".
    const char* what() const noexcept override;

    // The calls reported so far, one line each, for clients' tests: "insertClass <level>",
    // "text \"<detail>\"", "wtext \"<detail in UTF-8>\"", "int <detail>", "process <class> <code>".
    std::vector<std::string> recordedCalls() const;

protected:
    // Both name the class whose constructor is running: the level in force in the object.
    static void _insertClass(ERVException& self);
    static void _processException(ERVException& self, int messageCode);

    void _addDescriptionSpecific(std::string detail);
    void _addDescriptionSpecific(std::wstring detail);
    void _addDescriptionSpecific(int detail);

private:
    enum class CallKind { insertClass, text, wideText, number, process };
    struct Call {
        CallKind kind;
        std::string text; // class level, or the detail text (wide texts as UTF-8)
        int number;       // int detail or message code
    };

    ZELM_HIDDEN void record(Call call);
    ZELM_HIDDEN void composeMessage();

    std::vector<Call> calls_;
    std::string message_;
};

} // namespace ZELM

#pragma once

#include <new>

namespace corvale {

template <class Work> bool RunGuarded(Work&& work, bool withGeneric)
{
    try {
        work();
        return true;
    } catch (const CMemoryException& e) {
        ReportOutOfMemory(e);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(CMemoryException());
    } catch (const CFileException& e) {
        ReportFileException(e);
    } catch (const CException& e) {
        if (withGeneric)
            ReportException(e);
        else
            ReportSystemError();
    } catch (int id) {
        ReportError(id);
    } catch (...) {
        ReportSystemError();
    }
    return false;
}

} // namespace corvale

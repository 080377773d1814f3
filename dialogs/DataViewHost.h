#pragma once
// What the parameter table dialog needs of the main view that opens it: the folder the program
// started in (the export's save dialog opens below it) and the product variant (the export runs
// only for variants 1 and 2). The view implements it; tests give a fake.
#include <QString>

class CDataViewHost {
public:
    virtual ~CDataViewHost() = default;
    // The process's current folder when the main view started.
    virtual QString StartFolder() const = 0;
    // 1 at start; the main frame's two variant commands set 1 or 2.
    virtual int ProductVariant() const = 0;
};

#pragma once

#include "toolkit/TFont.h"
#include "toolkit/TForm.h"
#include "toolkit/TFormDefinition.h"

#include <functional>
#include <string>
#include <vector>

// Making a form's components from its definition: the one place that knows
// every kind of control, so that the form itself needs none of them.
namespace toolkit {

TFont fontFrom(const TFontDefinition& definition);

// The handler a definition names; none for an empty or unknown name.
TNotifyEvent findHandler(const TForm::THandlerTable& handlers, const std::string& name);

// Creates each component, owned by and placed on the form, in the
// definition's order, with its named handlers bound. made is told of each
// control as soon as it exists, before anything of the definition is set.
void loadComponents(TForm& form, const std::vector<TComponentDefinition>& components,
                    const TForm::THandlerTable& handlers, const std::function<void(TControl&)>& made);

}  // namespace toolkit

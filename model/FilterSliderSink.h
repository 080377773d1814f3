#pragma once
// What a filter tells the slider bound to it. The model has no widgets: the skinned slider
// (CBitmapSlider) implements this interface, and the filter only keeps a pointer to it.

class CFilterSliderSink {
public:
    virtual ~CFilterSliderSink() = default;

    // A crossover's frequency was edited: the slider moves its thumb to the grid point nearest to
    // the frequency (in its frequency modes).
    virtual void SetValueFromDouble(double frequency) = 0;

    // A band's gain was dragged on the graph: the slider takes the new gain code.
    virtual void SetValue(int value) = 0;
};

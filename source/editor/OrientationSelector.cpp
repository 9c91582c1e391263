#include "editor/OrientationSelector.h"

#include "editor/Palette.h"

namespace glim
{

namespace
{
enum class Direction
{
    up,
    right,
    down,
    left
};

struct OrientationGroup
{
    int value;
    bool horizontal;
    std::array<Direction, 4> arrows;
};

// Top, right, bottom and left of the picture: each shows the top row of arrows turned with it.
const std::array<OrientationGroup, OrientationSelector::numGroups> orientationGroups{ {
    { 0, true, { Direction::up, Direction::down, Direction::left, Direction::right } },
    { 3, false, { Direction::right, Direction::left, Direction::up, Direction::down } },
    { 1, true, { Direction::left, Direction::right, Direction::up, Direction::down } },
    { 2, false, { Direction::up, Direction::down, Direction::right, Direction::left } },
} };

juce::Point<float> unit (juce::Point<float> v)
{
    const auto length = v.getDistanceFromOrigin();
    return length > 0.0f ? v / length : v;
}

juce::Path roundedTriangle (const std::array<juce::Point<float>, 3>& v, float radius)
{
    juce::Path path;
    path.startNewSubPath (v[0] + unit (v[1] - v[0]) * radius);

    for (int t = 0; t < 3; ++t)
    {
        const auto previous = v[(size_t) t];
        const auto corner = v[(size_t) (t + 1) % 3];
        const auto next = v[(size_t) (t + 2) % 3];
        const auto start = corner + unit (previous - corner) * radius;
        const auto end = corner + unit (next - corner) * radius;
        path.lineTo (start);
        path.quadraticTo (corner, end);
    }

    path.closeSubPath();
    return path;
}

/** An 18 x 9 arrow around q: the apex first, then the base corners. */
std::array<juce::Point<float>, 3> arrowCorners (Direction d, juce::Point<float> q)
{
    switch (d)
    {
        case Direction::up:
            return { { { q.x, q.y - 4.5f }, { q.x - 9.0f, q.y + 4.5f }, { q.x + 9.0f, q.y + 4.5f } } };
        case Direction::right:
            return { { { q.x + 4.5f, q.y }, { q.x - 4.5f, q.y - 9.0f }, { q.x - 4.5f, q.y + 9.0f } } };
        case Direction::down:
            return { { { q.x, q.y + 4.5f }, { q.x + 9.0f, q.y - 4.5f }, { q.x - 9.0f, q.y - 4.5f } } };
        case Direction::left:
        default:
            return { { { q.x - 4.5f, q.y }, { q.x + 4.5f, q.y + 9.0f }, { q.x + 4.5f, q.y - 9.0f } } };
    }
}

juce::Point<float> nudge (Direction d)
{
    switch (d)
    {
        case Direction::up:
            return { 0.0f, -2.0f };
        case Direction::right:
            return { 2.0f, 0.0f };
        case Direction::down:
            return { 0.0f, 2.0f };
        case Direction::left:
        default:
            return { -2.0f, 0.0f };
    }
}
} // namespace

OrientationSelector::OrientationSelector (juce::Rectangle<int> outer, juce::Rectangle<int> inner, int cell)
    : pitch ((float) cell)
{
    // Each group lines up with half a side's pads, clockwise from the top left, midway between the
    // inner and outer edges.
    const auto gx = (float) inner.getX() + (float) (inner.getWidth() - 8 * cell) * 0.5f;
    const auto gy = (float) inner.getY() + (float) (inner.getHeight() - 8 * cell) * 0.5f;

    centres = { {
        { gx + 2.0f * pitch, (float) (outer.getY() + inner.getY()) * 0.5f },
        { (float) (inner.getRight() + outer.getRight()) * 0.5f, gy + 2.0f * pitch },
        { gx + 6.0f * pitch, (float) (inner.getBottom() + outer.getBottom()) * 0.5f },
        { (float) (outer.getX() + inner.getX()) * 0.5f, gy + 6.0f * pitch },
    } };

    const auto length = 3.0f * pitch + 18.0f;

    for (size_t i = 0; i < numGroups; ++i)
    {
        const auto centre = centres[i];

        groupAreas[i] = orientationGroups[i].horizontal
                            ? juce::Rectangle<float> (centre.x - length * 0.5f - 5.0f, centre.y - 18.0f,
                                                      length + 10.0f, 36.0f)
                            : juce::Rectangle<float> (centre.x - 18.0f, centre.y - length * 0.5f - 5.0f,
                                                      36.0f, length + 10.0f);
    }
}

int OrientationSelector::orientationOfGroup (size_t group)
{
    return orientationGroups[group].value;
}

void OrientationSelector::paint (juce::Graphics& g, int chosenOrientation) const
{
    for (size_t i = 0; i < numGroups; ++i)
    {
        // The circles reach a little past the click area; a group outside the clip changes no pixel.
        if (! g.clipRegionIntersects (groupAreas[i].expanded (3.0f).getSmallestIntegerContainer()))
            continue;

        const auto& group = orientationGroups[i];
        const auto centre = centres[i];
        const auto isChosen = chosenOrientation == group.value;

        for (size_t j = 0; j < group.arrows.size(); ++j)
        {
            const auto offset = ((float) j - 1.5f) * pitch;
            const auto point =
                group.horizontal ? centre.translated (offset, 0.0f) : centre.translated (0.0f, offset);

            if (isChosen)
            {
                g.setColour (Palette::accent);
                g.fillEllipse (point.x - 15.66f, point.y - 15.66f, 31.32f, 31.32f);
            }

            const auto direction = group.arrows[j];
            g.setColour (isChosen ? Palette::paper : Palette::rule);
            g.fillPath (roundedTriangle (arrowCorners (direction, point + nudge (direction)), 2.0f));
        }
    }
}

} // namespace glim

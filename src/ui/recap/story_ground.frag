#version 440
// The story's ground as its grid worked it out (story_ground.vert).
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 area;
    vec4 firstTint;
    vec4 lastTint;
    vec4 firstDisc;
    vec4 lastDisc;
    float vignetteRadius;
};

void main()
{
    fragColor = colour;
}

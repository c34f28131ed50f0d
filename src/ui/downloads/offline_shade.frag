#version 440
// The offline shade: the card drawn through a colour matrix that takes away
// saturation and brightness as the shade strength grows.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    mat4 colorMatrix;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0);
    // The texture holds premultiplied colour; the matrix works on straight.
    vec3 straight = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    vec4 shaded = colorMatrix * vec4(straight, c.a);
    fragColor = vec4(shaded.rgb * shaded.a, shaded.a) * qt_Opacity;
}

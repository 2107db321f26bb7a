// ShadowMappedLightPass, fragment stage: the diffuse and specular light of
// one directional light, zero where the shadow map says the surface is in
// shadow. Added over the drawn surface (blending ONE, ONE). The #define
// lines of the material's class come before this text.

uniform float backside;
uniform mat4 cameraToWorldMatrix;

#if defined(DIFFUSECONSTANT) || defined(DIFFUSEMAP)
#define HAS_DIFFUSE
uniform vec3 diffuseConstant;
#endif
#ifdef DIFFUSEMAP
uniform sampler2D diffuseMap;
#endif

#if defined(SPECULARCONSTANT) || defined(SPECULARMAP)
#define HAS_SPECULAR
uniform vec3 specularConstant;
#endif
#ifdef SPECULARMAP
uniform sampler2D specularMap;
#endif

uniform vec3 specularExponentConstant;
// A white texture when the material has no exponent map.
uniform sampler2D specularExponentMap;

#ifdef NORMALBUMPMAP
uniform sampler2D normalBumpMap;
uniform float bumpMapScale;
varying vec3 wsTangent;
#endif

// World-space direction towards the light (w = 0).
uniform vec4 lightPosition;
uniform vec3 lightColor;
uniform sampler2DShadow shadowMap;

varying vec3 wsPosition;
varying vec3 wsNormal;
varying vec2 texCoord;
varying vec4 shadowCoord;

void main() {
    vec3 N = normalize(wsNormal) * backside;
#ifdef NORMALBUMPMAP
    vec3 T = normalize(wsTangent - N * dot(wsTangent, N));
    vec3 B = cross(N, T);
    vec3 bump = texture2D(normalBumpMap, texCoord).rgb * 2.0 - 1.0;
    N = normalize(N + bumpMapScale * (bump.x * T + bump.y * B));
#endif
    vec3 L = normalize(lightPosition.xyz);
    vec3 V = normalize(cameraToWorldMatrix[3].xyz - wsPosition);
    float NdotL = max(dot(N, L), 0.0);
    float lit = shadow2DProj(shadowMap, shadowCoord).r;

    vec3 color = vec3(0.0);
    float alpha = 1.0;

#ifdef HAS_DIFFUSE
    vec4 diffuse = vec4(diffuseConstant, 1.0);
#ifdef DIFFUSEMAP
    diffuse *= texture2D(diffuseMap, texCoord);
#endif
    alpha = diffuse.a;
    color += diffuse.rgb * NdotL;
#endif

#ifdef HAS_SPECULAR
    vec3 specular = specularConstant;
#ifdef SPECULARMAP
    specular *= texture2D(specularMap, texCoord).rgb;
#endif
    vec3 exponent = specularExponentConstant * texture2D(specularExponentMap, texCoord).rgb;
    if (NdotL > 0.0) {
        float NdotH = max(dot(N, normalize(L + V)), 0.0001);
        color += specular * pow(vec3(NdotH), exponent);
    }
#endif

    gl_FragColor = vec4(color * lightColor * lit, alpha);
}

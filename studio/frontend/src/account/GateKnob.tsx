// The studio's knob logo, turning up once when the sign-in screen appears.
export function GateKnob() {
  return (
    <svg className="gate-knob" viewBox="100 100 824 824" width={64} height={64} aria-hidden="true">
      <rect x={100} y={100} width={824} height={824} rx={185} fill="#2a2d33" />
      <rect
        x={100.5}
        y={100.5}
        width={823}
        height={823}
        rx={185}
        fill="none"
        stroke="#fff"
        strokeOpacity={0.07}
      />
      <path
        d="M 314 710 A 280 280 0 1 1 710 710"
        fill="none"
        stroke="#3a3d45"
        strokeWidth={54}
        strokeLinecap="round"
      />
      <path
        className="gate-knob-value"
        d="M 314 710 A 280 280 0 0 1 662 275.6"
        pathLength={1}
        fill="none"
        stroke="#a855f7"
        strokeWidth={54}
        strokeLinecap="round"
      />
      <g className="gate-knob-cap">
        <circle cx={512} cy={512} r={186} fill="#33363d" stroke="#454952" strokeWidth={6} />
        <line
          x1={546.3}
          y1={458}
          x2={600.9}
          y2={371.8}
          stroke="#ecedef"
          strokeWidth={30}
          strokeLinecap="round"
        />
      </g>
    </svg>
  );
}

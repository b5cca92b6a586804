// The fields of both calculators as the windows show them: name, caption and unit,
// in the order the page lays them out. Captions and units are the windows' own.

export const tolvane1 = {
  caseMarker: '# Tolvane1 case 1',
  caseSuffix: '.t1case',
  // The eleven inputs in the order a case file lists them.
  inputs: [
    { name: 'Txttin', caption: '热空气进口温度', unit: '℃' },
    { name: 'txtTw', caption: '外界环境温度', unit: '℃' },
    { name: 'txtu', caption: '管内热空气流速', unit: 'm/s' },
    { name: 'txtw', caption: '外界环境风速度', unit: 'm/s' },
    { name: 'txtL1', caption: '管道的长度', unit: 'm' },
    { name: 'txtd1', caption: '管道内直径', unit: 'm' },
    { name: 'txtb', caption: '钢管壁厚度', unit: 'm' },
    { name: 'txtb1', caption: '内保温层厚度', unit: 'm' },
    { name: 'txtb2', caption: '外保温层厚度', unit: 'm' },
    // `otherwise`: the material a text not in the list (or none) is computed as: the
    // inner layer has one law; the outer takes the (470) grade's law for any other text.
    { name: 'Combo1', caption: '内保温层材料种类', unit: '', items: ['保温材料硅酸铝'],
      otherwise: '保温材料硅酸铝' },
    { name: 'Combo2', caption: '外保温层材料种类', unit: '',
      items: ['保温材料石棉(700)', '保温材料石棉(580)', '保温材料石棉(470)'],
      otherwise: '保温材料石棉(470)（λ = 0.154 + 0.00007·t_m）' },
  ],
  // The window shows the two lists above the nine fields.
  inputOrder: ['Combo1', 'Combo2', 'Txttin', 'txtTw', 'txtu', 'txtw', 'txtL1', 'txtd1', 'txtb', 'txtb1', 'txtb2'],
  // The fifteen results, row by row as the result frame holds them: inlet end,
  // outlet end, means, then outlet air, losses and conductivities.
  results: [
    { name: 'txtt01', caption: '管道入口端内保温层内壁温度', unit: '℃' },
    { name: 'Txtt02', caption: '管道入口端内外保温层分界面温度', unit: '℃' },
    { name: 'txtt03', caption: '管道入口端外保温层外表面温度', unit: '℃' },
    { name: 'txtt1', caption: '管道出口端内保温层内壁温度', unit: '℃' },
    { name: 'txtt2', caption: '管道出口端内外保温层分界面温度', unit: '℃' },
    { name: 'txtt3', caption: '管道出口端外保温层外表面温度', unit: '℃' },
    { name: 'txtt1p', caption: '内壁面平均温度', unit: '℃' },
    { name: 'txtt2p', caption: '分界面平均温度', unit: '℃' },
    { name: 'txtt3p', caption: '外表面平均温度', unit: '℃' },
    { name: 'txtt_out', caption: '管道出口端热空气温度', unit: '℃' },
    { name: 'txtQ1', caption: '管道的总热损失量', unit: 'W' },
    { name: 'txtQ_rate', caption: '管道平均散热损失', unit: 'W/m' },
    { name: 'txtQ_lv', caption: '管道的散热损失率', unit: '%' },
    { name: 'txtR1_ping', caption: '内保温层材料平均导热系数', unit: 'W/(m·K)' },
    { name: 'txtR2_ping', caption: '外保温层材料平均导热系数', unit: 'W/(m·K)' },
  ],
  // Columns of the profile along the pipe: caption, symbol, unit.
  profileColumns: [
    ['分段序号', 'k', ''], ['分段末端位置', 'x', 'm'], ['分段起点空气温度', 't_s', '℃'],
    ['内保温层内壁温度', 't1c', '℃'], ['内外保温层分界面温度', 't2', '℃'], ['外表面温度', 't3', '℃'],
    ['内保温层平均导热系数', 'λ1m', 'W/(m·K)'], ['外保温层平均导热系数', 'λ2m', 'W/(m·K)'],
    ['分段总传热系数', 'K', 'W/(m·K)'], ['分段末端空气温度', 't_end', '℃'],
    ['分段散热量（推算）', 'q_seg', 'W'], ['累计散热量（推算）', 'q_sum', 'W'],
  ],
  // The four temperatures the profile chart draws: legend, colour, column.
  profileLines: [
    ['空气 t_s', '#c0392b', 2], ['内壁 t1c', '#d35400', 3], ['分界面 t2', '#2471a3', 4], ['外表面 t3', '#1e8449', 5],
  ],
  sizingLayers: ['txtb2', 'txtb1'],
  // Results a sizing can hold below a limit; the outlet ones need the cooling-pipe calculation.
  sizingCriteria: [
    { name: 'txtt03' }, { name: 'txtt3', coolingOnly: true }, { name: 'txtt3p', coolingOnly: true },
    { name: 'txtQ_rate' }, { name: 'txtQ_lv' }, { name: 'q_area', caption: '单位面积热损失', unit: 'W/m²' },
  ],
  // The economic thickness's cost inputs: cost.NAME in case files, NAME in the
  // request's "cost"; caption and unit. 保护层造价 may stay empty (free); S is given
  // itself or from i and n.
  costs: [
    ['heat', '热价 P', '元/GJ'], ['hours', '年运行时间 H', 'h/a'], ['inner', '内保温层造价 C1', '元/m³'],
    ['outer', '外保温层造价 C2', '元/m³'], ['cover', '保护层造价 CP', '元/m²'], ['rate', '年分摊率 S', ''],
    ['interest', '年利率 i', ''], ['years', '计算年限 n', 'a'],
  ],
};

export const second = {
  caseMarker: '# second case 1',
  caseSuffix: '.scase',
  // The 26 edit fields in number order (the order of a case file).
  fields: [
    { id: 1000, caption: '热流量', unit: 'kg/h' },
    { id: 1001, caption: '热入口', unit: '℃' },
    { id: 1002, caption: '热出口', unit: '℃' },
    { id: 1003, caption: '冷流量', unit: 'kg/h' },
    { id: 1004, caption: '冷入口', unit: '℃' },
    { id: 1005, caption: '冷出口', unit: '℃' },
    { id: 1006, caption: '换热量', unit: 'W' },
    { id: 1007, caption: '平均温差', unit: '℃' },
    { id: 1020, caption: '内径', unit: 'mm' },
    { id: 1021, caption: '外径', unit: 'mm' },
    { id: 1022, caption: '管长', unit: 'mm' },
    { id: 1023, caption: '排管数', unit: '' },
    { id: 1024, caption: '换热面积', unit: '' },
    { id: 1025, caption: '总传热系数(计算)', unit: 'w/m2k' },
    { id: 1026, caption: '拆流板数', unit: '' },
    { id: 1028, caption: '壁导热系数', unit: 'w/mk' },
    { id: 1029, caption: 'Re(管侧)', unit: '' },
    { id: 1030, caption: 'Re(壳侧)', unit: '' },
    { id: 1031, caption: 'Nu(管侧)', unit: '' },
    { id: 1032, caption: 'Nu(壳侧)', unit: '' },
    { id: 1033, caption: '总传热系数(所需)', unit: 'w/m2k' },
    { id: 1044, caption: '壁温', unit: '℃' },
    { id: 1085, caption: '管侧损失', unit: '' },
    { id: 1086, caption: '壳侧损失', unit: '' },
    { id: 1087, caption: '体积', unit: '' },
    { id: 1089, caption: '紧凑度', unit: '' },
  ],
  // Groups of the page: the dialog's hot side, cold side, tubes and results.
  groups: [
    { title: '热流(管侧)', ids: [1000, 1001, 1002] },
    { title: '冷流(壳侧)', ids: [1003, 1004, 1005] },
    { title: '管子与结构', ids: [1020, 1021, 1022, 1023, 1026, 1028] },
    { title: '计算结果', ids: [1006, 1007, 1024, 1025, 1033, 1044, 1029, 1030, 1031, 1032, 1085, 1086, 1087, 1089] },
  ],
  // Always read-only: what only a click writes.
  readOnly: [1006, 1007, 1024, 1025, 1029, 1030, 1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089],
  // Design computes the hot flow and the diameters and reads both outlets; rating the other way round.
  designLocks: [1000, 1020, 1021],
  ratingLocks: [1002, 1005],
  // The fields a click reads in each mode.
  read: {
    设计: [1001, 1002, 1003, 1004, 1005, 1026, 1023, 1022, 1028],
    校核: [1000, 1001, 1003, 1004, 1020, 1021, 1026, 1023, 1022, 1028],
  },
  modes: ['设计', '校核'],
  arrangements: [{ id: '1016', caption: '顺流' }, { id: '1017', caption: '叉流' }],
  noSolution: '没有任何搜索点在满足壁温校核的同时给出可用的偏差，未能得到计算结果。',
  clientWidth: 726,     // the dialog's client area: the right edge of the drawing
  schematicSize: 250,   // the white square of the tube sheet
};

// "热空气进口温度（℃）": the caption with its unit in full-width parentheses.
export function captionWithUnit(f) {
  return f.unit ? `${f.caption}（${f.unit}）` : f.caption;
}

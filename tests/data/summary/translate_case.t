#NEXUS
[ID: 1234567890]
begin trees;
   translate
      a ALPHA,
      b beta,
      c GaMmA,
      d Delta,
      e eps;
   tree one = (A:0.1,(b:0.2,C:0.3):0.05,(D:0.4,e:0.5):0.06);
   tree two = (a:0.1,(B:0.2,D:0.4):0.07,(c:0.3,E:0.5):0.08);
   tree three = (A:0.15,(B:0.25,c:0.35):0.09,(d:0.45,E:0.55):0.02);
end;
